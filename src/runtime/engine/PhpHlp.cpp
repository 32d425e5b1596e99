/*
 * Turns engine values into the plain types native code works with: a display string, a raw number
 * or text argument, a plain integer, or a list of key-value pairs. The conversions start from the
 * same dereferencing step, test for null after it and then choose by the value's type. None of
 * them reports an error: a value that does not fit gives a default result.
 */
#include "runtime/engine/PhpHlp.h"

#include <cmath>

namespace runtime::engine {

namespace {
// Takes a single step through a reference or an indirect slot, and lets null through so that
// callers test for it once, afterwards.
const zval* Deref(const zval* arg) {
    if (arg != nullptr && Z_TYPE_P(arg) == IS_REFERENCE) {
        return Z_REFVAL_P(arg);
    }
    if (arg != nullptr && Z_TYPE_P(arg) == IS_INDIRECT) {
        return Z_INDIRECT_P(arg);
    }
    return arg;
}
} // namespace

std::string ZValToStr(const zval* arg) {
    arg = Deref(arg);
    if (arg == nullptr) {
        return "NIL";
    }
    switch (Z_TYPE_P(arg)) {
    case IS_UNDEF:
        return "NIL";
    case IS_NULL:
        return "NULL";
    case IS_LONG:
        return std::to_string(Z_LVAL_P(arg));
    case IS_FALSE:
        return "0";
    case IS_TRUE:
        return "1";
    case IS_DOUBLE:
        return "double(x)";
    case IS_STRING:
        return std::string(Z_STRVAL_P(arg), Z_STRLEN_P(arg));
    case IS_ARRAY:
        return "array()";
    case IS_OBJECT:
        return "object()";
    default:
        return "?";
    }
}

TRawArg ZValToRaw(const zval* arg) {
    arg = Deref(arg);
    TRawArg raw;
    if (arg == nullptr) {
        return raw;
    }
    switch (Z_TYPE_P(arg)) {
    case IS_LONG:
        raw.Number = Z_LVAL_P(arg);
        break;
    case IS_TRUE:
        raw.Number = 1;
        break;
    case IS_DOUBLE: {
        const double d = Z_DVAL_P(arg);
        // Casting a double outside the 64-bit range is undefined, so NaN, infinities and
        // magnitudes from 9.2e18 (just under 2^63) give 0. The cast drops the fraction: 3.9 gives
        // 3 and -3.9 gives -3.
        raw.Number = std::isfinite(d) && std::fabs(d) < 9.2e18 ? static_cast<std::int64_t>(d) : 0;
        break;
    }
    case IS_STRING:
        raw.IsText = true;
        raw.Text.assign(Z_STRVAL_P(arg), Z_STRLEN_P(arg));
        break;
    default:
        break;
    }
    return raw;
}

std::int64_t ZValToNumber(const zval* arg) {
    const TRawArg raw = ZValToRaw(arg);
    // Text is not parsed: the string "12" gives 0, not 12.
    return raw.IsText ? 0 : raw.Number;
}

TKeyValueArray ArrayToPairs(const zval* arg) {
    arg = Deref(arg);
    TKeyValueArray pairs;
    if (arg == nullptr || Z_TYPE_P(arg) != IS_ARRAY) {
        return pairs;
    }
    zend_string* key;
    zval* value;
    ZEND_HASH_FOREACH_STR_KEY_VAL(Z_ARRVAL_P(arg), key, value) {
        TKeyValue kv;
        if (key != nullptr) {
            kv.Key.assign(ZSTR_VAL(key), ZSTR_LEN(key));
            // Only the key is cut, so "a\0b" becomes "a"; a value keeps its NUL bytes.
            const std::size_t nul = kv.Key.find('\0');
            if (nul != std::string::npos) {
                kv.Key.resize(nul);
            }
        }
        const zval* v = Deref(value);
        if (Z_TYPE_P(v) == IS_STRING) {
            kv.Value.assign(Z_STRVAL_P(v), Z_STRLEN_P(v));
        }
        // A pair is added even when key or value stayed empty, so the pairs match the array's
        // elements in number and order.
        pairs.push_back(std::move(kv));
    }
    ZEND_HASH_FOREACH_END();
    return pairs;
}

} // namespace runtime::engine
