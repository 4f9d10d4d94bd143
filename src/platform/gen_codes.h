// The runtime's general error codes (the values of the original runtime).
// They live here, in the lowest layer, so that a failure carries its code
// from the file layer up to the runtime's error object; the runtime names
// them as `xb::kGen...`.
#pragma once

namespace plat {

enum GenCode : int {
  kGenArg = 1,          // argument error
  kGenBound = 2,        // array index out of bounds
  kGenStrOverflow = 3,  // a text would pass the longest the runtime builds
  kGenZeroDiv = 5,      // division by zero
  kGenNumeric = 6,      // numeric error
  kGenSyntax = 7,       // syntax error in an expression text
  kGenNoVar = 14,       // undefined variable
  kGenNoFunc = 12,      // undefined routine
  kGenCreate = 20,      // create error
  kGenOpen = 21,        // open error
  kGenClose = 22,
  kGenRead = 23,
  kGenWrite = 24,
  kGenPrint = 25,       // printer error
  kGenUnsupported = 30,
  kGenCorruption = 32,  // damaged file
  kGenDataType = 33,    // data type error
  kGenDataWidth = 34,   // data width error (number does not fit its field)
  kGenNoTable = 35,     // work area not in use
  kGenNoOrder = 36,
  kGenShared = 37,      // operation needs exclusive use
  kGenUnlocked = 38,    // write to an unlocked record
  kGenReadonly = 39,
  kGenAppendLock = 40,  // append lock refused
  kGenLock = 41,        // lock failure
};

}  // namespace plat
