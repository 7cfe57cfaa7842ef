// The configuration schema shipped in the package: its records and keys, the default
// configuration and the example validating against it, the documents the engine accepts or
// rejects, and unknown keys: rejected by the schema, skipped by the engine.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const Ajv = require('ajv');

const { makeTempDir, runNode, writeTree } = require('./helpers');

const root = path.resolve(__dirname, '..', '..');
const schemaPath = path.join(root, 'schema', 'quorvane.config.schema.json');
const schema = JSON.parse(fs.readFileSync(schemaPath, 'utf8'));
const defaultConfigText = fs.readFileSync(path.join(root, 'tests', 'fixtures', 'default.config.json'), 'utf8');

// A standard draft-07 validator, strict: a keyword it does not know fails the compilation.
const ajv = new Ajv({ strict: true, allErrors: true });
const validateDocument = ajv.compile(schema);
const validate = (document) => (validateDocument(document) ? [] : validateDocument.errors);
const isValid = (document) => validate(document).length === 0;

// The records of the configuration file: keys in declaration order, required keys.
const RECORDS = {
  ConfigFsJSON: {
    keys: ['$schema', 'variables', 'scrolls', 'projects', 'shared', 'critical', 'lock'],
    required: ['projects'],
  },
  ConfigFsScrollJSON: { keys: ['name', 'spells', 'extends'], required: ['name', 'spells'] },
  ConfigFsProjectJSON: {
    keys: ['projectName', 'inputPaths', 'outputDirPath', 'singleOutputFileName'],
    required: ['projectName', 'inputPaths'],
  },
  ConfigFsSharedJSON: { keys: ['outputPath', 'styles', 'cssCustomProperties'], required: ['outputPath'] },
  ConfigFsCriticalJSON: { keys: ['fileToInlinePaths', 'styles', 'cssCustomProperties'], required: ['fileToInlinePaths'] },
  ConfigFsCSSCustomPropertiesJSON: {
    keys: ['element', 'dataParam', 'dataValue', 'cssVariables'],
    required: ['dataParam', 'dataValue', 'cssVariables'],
  },
};

test('every record has its keys, required keys and array form', () => {
  for (const [name, record] of Object.entries(RECORDS)) {
    const definition = schema.definitions[name];
    assert.ok(definition, `definition ${name}`);
    const objectForm = definition.anyOf.find((form) => form.type === 'object');
    const arrayForm = definition.anyOf.find((form) => form.type === 'array');
    assert.deepEqual(Object.keys(objectForm.properties), record.keys, name);
    assert.deepEqual(objectForm.required, record.required, name);
    assert.equal(arrayForm.items.length, record.keys.length, name);
    assert.equal(arrayForm.minItems, record.keys.length, name);
    assert.equal(arrayForm.maxItems, record.keys.length, name);
  }
  assert.equal(schema.$ref, '#/definitions/ConfigFsJSON');
});

test('the default configuration validates and refers to the packaged schema', () => {
  const config = JSON.parse(defaultConfigText);
  assert.deepEqual(validate(config), []);

  // Editors resolve the reference from quorvane/config/ inside the user's project.
  const project = path.join(path.sep, 'work', 'site');
  const resolved = path.resolve(project, 'quorvane', 'config', config.$schema);
  assert.equal(resolved, path.join(project, 'node_modules', 'quorvane', 'schema', 'quorvane.config.schema.json'));
  const inPackage = path.relative(path.join(project, 'node_modules', 'quorvane'), resolved);
  assert.ok(fs.existsSync(path.join(root, inPackage)), inPackage);
  const pkg = JSON.parse(fs.readFileSync(path.join(root, 'package.json'), 'utf8'));
  assert.ok(pkg.files.includes('schema/'), 'schema/ is published with the package');
});

test('the schema accepts and rejects what the configuration reader does', () => {
  const project = { projectName: 'main', inputPaths: ['src/**'] };
  const block = { dataParam: 'theme', dataValue: 'dark', cssVariables: { '--bg': '#000' } };
  const cases = [
    [{}, false],
    [{ projects: [] }, true],
    [{ projects: null }, false],
    [{ projects: [['main', ['src/**'], null, null]] }, true],
    [{ projects: [['main', ['src/**']]] }, false],
    [{ projects: [['main', ['src/**'], null, null, 'extra']] }, false],
    [{ projects: ['main'] }, false],
    [[null, null, null, [], null, null, null], true],
    [[null, null, null, [], null, null], false],
    [{ projects: [], lock: 'yes' }, false],
    [{ projects: [], lock: null }, true],
    [{ projects: [], lock: true }, true],
    [{ projects: [], variables: { a: 4 } }, false],
    [{ projects: [], variables: { a: '1' } }, true],
    [{ projects: [], comment: { anything: [1, 2] } }, false],
    [{ projects: [{ ProjectName: 'main', inputPaths: [] }] }, false],
    [{ projects: [{ ...project, outputDirPath: 'out', singleOutputFileName: 'all.css' }] }, true],
    [{ projects: [{ ...project, outputDirPath: 3 }] }, false],
    [{ projects: [], scrolls: [{ name: 's', spells: ['p=1'], extends: null }] }, true],
    [{ projects: [], scrolls: [{ name: 's', spells: [1] }] }, false],
    [{ projects: [], scrolls: [['s', [], ['base']]] }, true],
    [{ projects: [], shared: [{ outputPath: 'a.css', styles: ['c=red'], cssCustomProperties: [block] }] }, true],
    [{ projects: [], shared: [{ styles: [] }] }, false],
    [{ projects: [], shared: [['a.css', null, [[null, 't', 'v', {}]]]] }, true],
    [{ projects: [], critical: [{ fileToInlinePaths: ['index.html'], cssCustomProperties: [{ ...block, element: null }] }] }, true],
    [{ projects: [], critical: [{ fileToInlinePaths: ['i.html'], cssCustomProperties: [{ ...block, cssVariables: null }] }] }, false],
    [{ projects: [], critical: [{ fileToInlinePaths: ['i.html'], cssCustomProperties: [{ dataValue: 'v', cssVariables: {} }] }] }, false],
    [{ projects: [], critical: [{ styles: ['a.css'] }] }, false],
  ];
  for (const [document, valid] of cases) {
    assert.equal(isValid(document), valid, JSON.stringify(document));
  }
});

test('the example configuration validates', () => {
  const example = path.join(root, 'examples', 'basic', 'quorvane', 'config', 'quorvane.config.json');
  assert.deepEqual(validate(JSON.parse(fs.readFileSync(example, 'utf8'))), []);
});

test('unknown keys are rejected in every record, $schema is allowed', () => {
  const project = { projectName: 'main', inputPaths: ['src/**'] };
  const block = { dataParam: 'theme', dataValue: 'dark', cssVariables: {} };
  const typos = [
    { projects: [], lock: null, Lock: true },
    { projects: [{ ...project, outputDir: 'public' }] },
    { projects: [], scrolls: [{ name: 's', spells: [], extend: ['t'] }] },
    { projects: [], shared: [{ outputPath: 'a.css', style: ['c=red'] }] },
    { projects: [], critical: [{ fileToInlinePaths: ['i.html'], cssCustomProperty: [] }] },
    { projects: [], critical: [{ fileToInlinePaths: ['i.html'], cssCustomProperties: [{ ...block, elements: 'body' }] }] },
  ];
  for (const document of typos) {
    const problems = validate(document);
    assert.ok(problems.some((problem) => problem.keyword === 'additionalProperties'), JSON.stringify(document));
  }
  assert.deepEqual(validate({ $schema: 'any/path.json', projects: [] }), []);
});

test('the engine still skips an unknown key: a misspelt outputDirPath builds to quorvane/dist', (t) => {
  const dir = makeTempDir(t);
  const config = { projects: [{ projectName: 'main', inputPaths: ['src/**/*.html'], outputDir: 'public' }] };
  assert.equal(isValid(config), false);
  writeTree(dir, {
    '.browserslistrc': 'defaults',
    'src/index.html': '<p class="c=red"></p>\n',
    'quorvane/config/quorvane.config.json': JSON.stringify(config),
  });
  const result = runNode('start("build");', { cwd: dir, env: { NO_COLOR: '1' } });
  assert.equal(result.status, 0, result.stderr);
  assert.equal(fs.existsSync(path.join(dir, 'public')), false);
  assert.ok(fs.readdirSync(path.join(dir, 'quorvane', 'dist')).length > 0);
});
