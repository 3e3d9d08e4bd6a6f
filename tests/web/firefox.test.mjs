// The page's tests in Firefox ESR, over WebDriver BiDi.
import {describe} from 'node:test';

import {pageSuite} from './page_suite.mjs';
import {browserNames} from './support.mjs';

describe('firefox', {skip: !browserNames.includes('firefox')}, () => pageSuite('firefox'));
