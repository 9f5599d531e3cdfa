#pragma once
// UTF-8 to code points and back, for labels from any source: decoding never fails, bad input shows as
// U+FFFD.
#include <string>
#include <string_view>

namespace eng::sdl {

// A byte that does not start a well-formed sequence (a stray or bad continuation, a surrogate, a value
// past U+10FFFF) becomes one U+FFFD and decoding goes on after it; a lead byte whose sequence would run
// past the end becomes one U+FFFD and ends the text. Overlong forms are not rejected.
std::u32string DecodeUtf8(std::string_view s);
// Takes the code points as they are: no check for surrogates or values past U+10FFFF.
std::string EncodeUtf8(std::u32string_view s);

}  // namespace eng::sdl
