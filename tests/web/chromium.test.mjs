// The page's tests in Chromium.
import {describe} from 'node:test';

import {pageSuite} from './page_suite.mjs';
import {browserNames} from './support.mjs';

describe('chromium', {skip: !browserNames.includes('chromium')}, () => pageSuite('chromium'));
