// Put ahead of the programs run by Node (the headless runner, the benchmarks).
// The C library's random device (std::random_device, which names the settings
// file's temporary copy) reads Node's global crypto, whose first use loads the
// whole crypto module: about 5 ms of every run. The system's own source of
// random bytes gives the same, read through the file functions Node has loaded
// already; where there is none, the crypto module is loaded after all.
var crypto = (() => {
  let device = null;
  return {
    getRandomValues: (array) => {
      const fs = require('fs');
      try {
        if (device === null) device = fs.openSync('/dev/urandom', 'r');
        fs.readSync(device, array);
      } catch (e) {
        require('crypto').getRandomValues(array);
      }
      return array;
    },
  };
})();

// Finding a file's real path asks for every part of the path whether it is a
// link, and Node answers each part that is not with an exception, built with
// its stack: about 400 of them, 5 ms, to load the data. Asked of the file's
// kind first, the answer for a plain file or folder is the same error code.
Module['preRun'] = [].concat(Module['preRun'] || [], () => {
  const fs = require('fs');
  const readlink = FS.readlink;
  FS.readlink = (path) => {
    const stat = fs.lstatSync(path, {throwIfNoEntry: false});
    if (stat && !stat.isSymbolicLink()) throw new FS.ErrnoError(ERRNO_CODES.EINVAL);
    return readlink(path);
  };
});
