#pragma once

// What the stand-in host saw, one line per event: printed as it happens and kept for tests.

#include <windows.h>

#include <string>
#include <vector>

namespace devhost {

void Report(const char* format, ...) __attribute__((format(gnu_printf, 1, 2)));
std::vector<std::string> ReportedLines();
void ClearReported();
void SetEcho(bool echo);

// Text quoted for a report line: quotes and control characters escaped.
std::string Quote(const std::string& text);
std::string Narrow(const wchar_t* text);
std::string HResultText(HRESULT hr);
std::string GuidName(REFIID iid);

} // namespace devhost
