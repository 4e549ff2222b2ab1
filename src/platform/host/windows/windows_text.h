// Paths and text cross into Win32 as UTF-16; the program keeps UTF-8.
#pragma once

#include <string>

namespace noctivor::platform::host {

std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const std::wstring& text);

}  // namespace noctivor::platform::host
