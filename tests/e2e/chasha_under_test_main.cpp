// The Qt front end as the end-to-end tests start it: the shipped program, except that the
// reputation host and the hint page may be pointed elsewhere through the environment
// (CHASHA_E2E_REPUTATION_HOST, CHASHA_E2E_HINT_PAGE), so a test can answer the scan itself.
#include <cstdlib>

#include "app/program.h"
#include "platform/qt/run_program.h"

int main(int argc, char** argv) {
  app::Constants constants = app::BuiltInConstants();
  if (const char* host = std::getenv("CHASHA_E2E_REPUTATION_HOST")) {
    constants.reputationServiceHost = host;
  }
  if (const char* page = std::getenv("CHASHA_E2E_HINT_PAGE")) {
    constants.hintPageAddress = page;
  }
  return platform::qt::RunCommandLine(argc, argv, constants);
}
