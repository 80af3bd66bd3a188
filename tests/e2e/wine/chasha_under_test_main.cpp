// The Win32 front end as the end-to-end tests start it under Wine: the shipped program, except
// that the reputation host and the hint page may be pointed elsewhere through the environment
// (CHASHA_E2E_REPUTATION_HOST, CHASHA_E2E_HINT_PAGE), so a test can answer the scan itself.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "app/program.h"
#include "platform/win32/run_program.h"
#include "text/encoding.h"

namespace {

bool FromEnvironment(const wchar_t* name, Text& value) {
  const wchar_t* wide = _wgetenv(name);
  if (wide == nullptr)
    return false;
  const std::wstring text(wide);
  value = text::Utf16ToGb18030(std::u16string(text.begin(), text.end()));
  return true;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
  app::Constants constants = app::BuiltInConstants();
  FromEnvironment(L"CHASHA_E2E_REPUTATION_HOST", constants.reputationServiceHost);
  FromEnvironment(L"CHASHA_E2E_HINT_PAGE", constants.hintPageAddress);
  return platform::win32::RunProgram(instance, constants);
}
