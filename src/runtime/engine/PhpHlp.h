#pragma once
// Reading engine values the way every native function of the runtime reads its arguments.

#include <cstdint>
#include <string>

#include <php.h>

#include "runtime/engine/EngineApi.h"

namespace runtime::engine {

// Text form of one value by kind, references followed first: missing "NIL", null "NULL", integer in
// decimal, false "0", true "1", double "double(x)", string its bytes, array "array()", object
// "object()", anything else "?".
std::string ZValToStr(const zval* arg);

// A raw-integer argument: integers give their value, booleans 0 or 1, doubles their integral part,
// strings their text (passed as text, never as an address); anything else 0.
TRawArg ZValToRaw(const zval* arg);

// The integer of a raw-integer argument that cannot be text (handles, coordinates): strings give 0.
std::int64_t ZValToNumber(const zval* arg);

// Key-value pairs of an array: string keys (cut at the first NUL; integer keys give an empty key),
// string values (others empty). Not an array: no pairs.
TKeyValueArray ArrayToPairs(const zval* arg);

} // namespace runtime::engine
