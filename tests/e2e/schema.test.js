// The configuration schema shipped in the package: its records and keys, the default
// configuration validating against it, and the documents the engine accepts or rejects.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

const root = path.resolve(__dirname, '..', '..');
const schemaPath = path.join(root, 'schema', 'quorvane.config.schema.json');
const schema = JSON.parse(fs.readFileSync(schemaPath, 'utf8'));
const defaultConfigText = fs.readFileSync(path.join(root, 'tests', 'fixtures', 'default.config.json'), 'utf8');

// A small JSON Schema (draft-07) checker for the keywords this schema uses. Any other
// keyword fails loudly, so the schema cannot rely on something that is not checked here.
const ANNOTATIONS = new Set(['$schema', 'title', 'description', 'definitions']);
const KEYWORDS = new Set(['$ref', 'type', 'properties', 'required', 'items', 'additionalProperties',
  'minItems', 'maxItems', 'anyOf']);

function jsonType(value) {
  if (value === null) return 'null';
  if (Array.isArray(value)) return 'array';
  if (typeof value === 'number') return Number.isInteger(value) ? 'integer' : 'number';
  return typeof value;
}

function resolveRef(ref) {
  assert.ok(ref.startsWith('#/'), `only local references are supported: ${ref}`);
  let node = schema;
  for (const part of ref.slice(2).split('/')) {
    node = node[part.replace(/~1/g, '/').replace(/~0/g, '~')];
    assert.ok(node !== undefined, `unresolved reference ${ref}`);
  }
  return node;
}

// Gives the list of problems, empty when the value is valid.
function validate(node, value, where = '$') {
  for (const key of Object.keys(node)) {
    assert.ok(ANNOTATIONS.has(key) || KEYWORDS.has(key), `unsupported schema keyword ${key} at ${where}`);
  }
  // Draft-07: a reference replaces its sibling keywords.
  if (node.$ref !== undefined) return validate(resolveRef(node.$ref), value, where);
  const problems = [];
  const type = jsonType(value);
  if (node.type !== undefined) {
    const allowed = Array.isArray(node.type) ? node.type : [node.type];
    const matches = allowed.includes(type) || (type === 'integer' && allowed.includes('number'));
    if (!matches) return [`${where}: ${type} is not ${allowed.join(' or ')}`];
  }
  if (node.anyOf !== undefined && !node.anyOf.some((branch) => validate(branch, value, where).length === 0)) {
    problems.push(`${where}: no alternative matches`);
  }
  if (type === 'object') {
    for (const key of node.required ?? []) {
      if (!Object.hasOwn(value, key)) problems.push(`${where}: missing ${key}`);
    }
    for (const [key, member] of Object.entries(value)) {
      if (node.properties && Object.hasOwn(node.properties, key)) {
        problems.push(...validate(node.properties[key], member, `${where}.${key}`));
      } else if (node.additionalProperties !== undefined) {
        problems.push(...validate(node.additionalProperties, member, `${where}.${key}`));
      }
    }
  }
  if (type === 'array') {
    if (node.minItems !== undefined && value.length < node.minItems) problems.push(`${where}: too short`);
    if (node.maxItems !== undefined && value.length > node.maxItems) problems.push(`${where}: too long`);
    value.forEach((element, i) => {
      const itemSchema = Array.isArray(node.items) ? node.items[i] : node.items;
      if (itemSchema !== undefined) problems.push(...validate(itemSchema, element, `${where}[${i}]`));
    });
  }
  return problems;
}

const isValid = (document) => validate(schema, document).length === 0;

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
  assert.deepEqual(validate(schema, config), []);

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
    [{ projects: [], comment: { anything: [1, 2] } }, true],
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
