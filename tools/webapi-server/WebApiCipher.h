#pragma once
// The text cipher, the one piece the server shares with the client code: both sides must
// produce the same bytes, and a second implementation here would only repeat the first.
// Everything around it (which key, when, on what text) is the server's own.

#include <string>

namespace webapi {

// UTF-8 text in, Base64 cipher text out, under a Base64 key text. False on any failure.
bool Encipher(const std::string &text, const std::string &key, std::string &out);
// The inverse. False when data is not a cipher text of this key (wrong key, damaged text).
bool Decipher(const std::string &data, const std::string &key, std::string &out);

} // namespace webapi
