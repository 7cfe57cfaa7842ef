'use strict';
// The binding layer's own errors, reached through the test-only probe addon: the JS error
// shape (code = Node-API status name, message = reason) and a pending exception left alone.

const test = require('node:test');
const assert = require('node:assert/strict');

const { probePath } = require('./helpers');

const probe = require(probePath);

test('binding errors carry the Node-API status name as code and the reason as message', () => {
  const names = [
    'Ok', 'InvalidArg', 'ObjectExpected', 'StringExpected', 'NameExpected', 'FunctionExpected', 'NumberExpected',
    'BooleanExpected', 'ArrayExpected', 'GenericFailure', 'PendingException', 'Cancelled', 'EscapeCalledTwice',
    'HandleScopeMismatch', 'CallbackScopeMismatch', 'QueueFull', 'Closing', 'BigintExpected', 'DateExpected',
    'ArrayBufferExpected', 'DetachableArraybufferExpected', 'WouldDeadlock', 'NoExternalBuffersAllowed',
  ];
  const statuses = [...names.keys(), 23, 99, -1];
  for (const status of statuses) {
    if (status === 10) continue;  // PendingException: see below
    const reason = `reason ${status}`;
    assert.throws(
      () => probe.throwBindingError(status, reason),
      (error) => error instanceof Error && error.code === (names[status] ?? 'Unknown') && error.message === reason,
      String(status),
    );
  }
});

test('a pending JS exception wins over the binding error', () => {
  const pending = { mine: true };
  for (const status of [1, 9, 10, 42]) {
    assert.throws(() => probe.throwBindingError(status, 'not this', pending), (error) => error === pending, String(status));
  }
  // PendingException with nothing pending throws nothing at all.
  assert.equal(probe.throwBindingError(10, 'nothing is pending'), undefined);
});
