// The scan button's handler: asks the reputation service about the dropped file's MD5 and
// shows the verdict.
#pragma once

#include <vector>

#include "common/types.h"
#include "platform/ports.h"

namespace app {

// The query URL for an MD5 text: the text goes in unchanged, and sha1 is always empty.
Text ReputationQueryUrl(const Text& reputationServiceHost, const Text& md5);

// The verdict sentences that the scan may show, in the order unknown, safe, virus.
std::vector<Text> VerdictSentences();

// The clicked event of 图形按钮2. Starts the walking figure, fetches the verdict for the MD5 in
// 编辑框2 from `reputationServiceHost`, copies the inspected path into the hint label and shows
// the verdict sentence and icon (nothing for a status it does not know). The fetch runs through
// ports.RunBusy, so the window keeps painting while the service answers.
void HandleScanClick(const Text& reputationServiceHost, platform::Ports& ports);

}  // namespace app
