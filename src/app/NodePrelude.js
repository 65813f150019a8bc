// Put ahead of the programs run by Node (the headless runner, the benchmarks).
// The C library's random device is made at start-up, and Node's global crypto
// loads its whole web crypto module (about 4 ms) the first time it is looked
// at; nothing in a match reads the device, so it is reached only if read.
var crypto = {
  getRandomValues: (array) => require('crypto').getRandomValues(array),
};
