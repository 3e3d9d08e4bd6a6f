// Placeholder until the phrase library lands.
