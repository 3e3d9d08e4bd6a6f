// Placeholder until the runner helpers land.
