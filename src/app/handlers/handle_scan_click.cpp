/*
 * Asks the reputation service about the MD5 held in the window and shows its answer.
 * HandleScanClick starts the walking figure and builds the query with ReputationQueryUrl. It
 * fetches the reply as busy work and cuts the db_stat value out of the reply. It then compares
 * that value with the kVerdicts table, which pairs each status with its sentence and icon.
 * VerdictSentences exposes the same table's sentences in table order.
 */
#include "app/handlers/handle_scan_click.h"

#include <span>

#include "lookup/http_get.h"
#include "resources/artwork.h"
#include "text/encoding.h"
#include "text/text_ops.h"
#include "window/ids.h"
#include "window/properties.h"

namespace app {
namespace {

using window::PropertyKind;
namespace ids = window::ids;
using lookup::HttpGetBytes;

// One row of the verdict table: the status text it matches, its UTF-8 sentence and a function that
// returns its embedded icon.
struct Verdict {
  const char* status;
  const char* sentenceUtf8;
  std::span<const std::uint8_t> (*icon)();
};

// An empty status text selects the first row, the unknown verdict.
const Verdict kVerdicts[] = {
    {"", "这个文件还没有被发现哦（未知文件）", &resources::UnknownVerdictGif},
    {"2", "这个文件属于安全文件，放心使用", &resources::SafeVerdictGif},
    {"3", "这个文件存在病毒，建议删除", &resources::VirusVerdictGif},
};

Bytes ToBytes(std::span<const std::uint8_t> data) {
  return Bytes(data.begin(), data.end());
}

}  // namespace

Text ReputationQueryUrl(const Text& reputationServiceHost, const Text& md5) {
  const Text prefix =
      text::JoinText({"http://", reputationServiceHost, "/secure/isAnalysised?md5="});
  return text::JoinText({prefix, md5, "&sha1="});
}

std::vector<Text> VerdictSentences() {
  std::vector<Text> sentences;
  for (const Verdict& verdict : kVerdicts)
    sentences.push_back(text::Utf8ToGb18030(verdict.sentenceUtf8));
  return sentences;
}

void HandleScanClick(const Text& reputationServiceHost, platform::Ports& ports) {
  // Sets the clock to 1000 ms and shows the walking figure before the fetch, so the figure walks
  // while the reply is awaited.
  window::WriteProperty(ids::MainWindow, ids::时钟1, PropertyKind::kInterval, std::int32_t{1000});
  window::WriteProperty(ids::MainWindow, ids::图片框3, PropertyKind::kPicture,
                        ToBytes(resources::WalkingFigureGif()));

  const Text md5 = window::ReadText(ids::MainWindow, ids::编辑框2);
  const Text url = ReputationQueryUrl(reputationServiceHost, md5);
  Bytes reply;
  ports.RunBusy([&] { reply = HttpGetBytes(url); });
  // The status is the text between the two markers: a reply ending in "\"db_stat\":3}]" gives "3".
  const Text status = text::TextBetween(text::BytesToText(reply), "db_stat\":", "}]");

  // The path is copied into the hint label whether or not a verdict matches.
  window::WriteProperty(ids::MainWindow, ids::透明标签4, PropertyKind::kText,
                        window::ReadText(ids::MainWindow, ids::编辑框1));

  // There is no break, but the statuses differ, so at most one row writes. A status in no row
  // leaves the sentence and icon shown before unchanged.
  for (const Verdict& verdict : kVerdicts) {
    if (text::CompareText(status, verdict.status) != 0)
      continue;
    window::WriteProperty(ids::MainWindow, ids::透明标签1, PropertyKind::kText,
                          text::Utf8ToGb18030(verdict.sentenceUtf8));
    window::WriteProperty(ids::MainWindow, ids::图片框2, PropertyKind::kPicture,
                          ToBytes(verdict.icon()));
  }
}

}  // namespace app
