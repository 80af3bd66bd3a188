/*
 * Picks a GIF palette. ChoosePalette builds a histogram of distinct colours, splits it by median
 * cut into boxes until there are count boxes or none can be split, and takes each box's weighted
 * mean. Six k-means passes then move those colours, each distinct colour joining its Nearest
 * entry. Nearest and the k-means step share the weighted Distance, which counts green most and red
 * least. A final sort by brightness and removal of duplicates make the result independent of pixel
 * order, so it may hold fewer than count colours.
 */
#include "quantize.h"

#include <algorithm>
#include <array>
#include <map>
#include <tuple>

namespace artwork {
namespace {

// One distinct colour and the number of pixels that have it.
struct Entry {
  Rgb8 colour;
  double weight;
};

// A set of distinct colours; Measure must run after its entries change, since mean and error are
// not updated otherwise.
struct Box {
  std::vector<Entry> entries;
  double error = 0;  // weighted squared distance to the mean
  std::array<double, 3> mean{};
};

double Channel(const Rgb8& c, int k) {
  return k == 0 ? c.r : (k == 1 ? c.g : c.b);
}

// Expects a non-empty box, since it divides by the total weight; the splits below always leave
// both halves non-empty.
void Measure(Box& box) {
  double total = 0;
  box.mean = {0, 0, 0};
  for (const Entry& e : box.entries) {
    total += e.weight;
    for (int k = 0; k < 3; ++k)
      box.mean[static_cast<std::size_t>(k)] += Channel(e.colour, k) * e.weight;
  }
  for (double& m : box.mean)
    m /= total;
  box.error = 0;
  for (const Entry& e : box.entries) {
    for (int k = 0; k < 3; ++k) {
      const double d = Channel(e.colour, k) - box.mean[static_cast<std::size_t>(k)];
      box.error += d * d * e.weight;
    }
  }
}

// Rounds to nearest and clamps to 0..255; e.g. 127.5 gives 128.
std::uint8_t Round8(double v) {
  return static_cast<std::uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
}

// Squared distance with channel weights 2, 4 and 3 for red, green and blue; e.g. a difference of
// 10 in green alone gives 400, in red alone 200.
double Distance(Rgb8 a, Rgb8 b) {
  const double dr = a.r - b.r;
  const double dg = a.g - b.g;
  const double db = a.b - b.b;
  return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

}  // namespace

// Linear scan keeping the first minimum, so ties go to the lower index; if the palette is empty or
// its only entry is skipped, 0 is returned.
std::uint8_t Nearest(const std::vector<Rgb8>& palette, Rgb8 c, int skip) {
  std::size_t best = 0;
  double bestDistance = 1e300;
  for (std::size_t i = 0; i < palette.size(); ++i) {
    if (static_cast<int>(i) == skip)
      continue;
    const double d = Distance(palette[i], c);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return static_cast<std::uint8_t>(best);
}

std::vector<Rgb8> ChoosePalette(const std::vector<Rgb8>& pixels, std::size_t count) {
  std::map<std::uint32_t, double> histogram;
  for (const Rgb8& p : pixels)
    histogram[(std::uint32_t{p.r} << 16) | (std::uint32_t{p.g} << 8) | p.b] += 1;
  std::vector<Entry> all;
  for (const auto& [key, weight] : histogram) {
    all.push_back({Rgb8{static_cast<std::uint8_t>(key >> 16), static_cast<std::uint8_t>(key >> 8),
                        static_cast<std::uint8_t>(key)},
                   weight});
  }
  std::vector<Rgb8> palette;
  // With no more distinct colours than asked for, every colour is kept exactly and nothing is
  // quantized.
  if (all.size() <= count) {
    for (const Entry& e : all)
      palette.push_back(e.colour);
  } else {
    std::vector<Box> boxes(1);
    boxes[0].entries = all;
    Measure(boxes[0]);
    while (boxes.size() < count) {
      // The box with the largest error is split next, so palette entries go where the colour
      // spread costs most.
      auto worst = std::max_element(boxes.begin(), boxes.end(),
                                    [](const Box& a, const Box& b) { return a.error < b.error; });
      // Entries are distinct colours, so a one-colour worst box means every box has zero error and
      // no split can help.
      if (worst->entries.size() < 2)
        break;
      // Split across the channel with the widest spread, at the weighted median.
      int axis = 0;
      double widest = -1;
      for (int k = 0; k < 3; ++k) {
        double lo = 255;
        double hi = 0;
        for (const Entry& e : worst->entries) {
          lo = std::min(lo, Channel(e.colour, k));
          hi = std::max(hi, Channel(e.colour, k));
        }
        if (hi - lo > widest) {
          widest = hi - lo;
          axis = k;
        }
      }
      // stable_sort keeps the histogram's key order among equal channel values, so the split is
      // the same on every run.
      std::vector<Entry> entries = std::move(worst->entries);
      std::stable_sort(entries.begin(), entries.end(), [axis](const Entry& a, const Entry& b) {
        return Channel(a.colour, axis) < Channel(b.colour, axis);
      });
      double total = 0;
      for (const Entry& e : entries)
        total += e.weight;
      double running = 0;
      // The cut is the first index where the running weight reaches half the total, capped at
      // entries.size() - 1 so the high box is never empty; e.g. weights 5, 1, 1 give cut 1,
      // splitting {5} from {1, 1}.
      std::size_t cut = 1;
      for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        running += entries[i].weight;
        cut = i + 1;
        if (running >= total / 2)
          break;
      }
      Box low;
      Box high;
      low.entries.assign(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(cut));
      high.entries.assign(entries.begin() + static_cast<std::ptrdiff_t>(cut), entries.end());
      Measure(low);
      Measure(high);
      *worst = std::move(low);
      boxes.push_back(std::move(high));
    }
    for (const Box& b : boxes)
      palette.push_back({Round8(b.mean[0]), Round8(b.mean[1]), Round8(b.mean[2])});
    // k-means refinement over the distinct colours.
    for (int pass = 0; pass < 6; ++pass) {
      // Each sum holds the weighted r, g, b and the total weight of the colours nearest to that
      // entry.
      std::vector<std::array<double, 4>> sums(palette.size(), {0, 0, 0, 0});
      for (const Entry& e : all) {
        auto& s = sums[Nearest(palette, e.colour)];
        s[0] += e.colour.r * e.weight;
        s[1] += e.colour.g * e.weight;
        s[2] += e.colour.b * e.weight;
        s[3] += e.weight;
      }
      for (std::size_t i = 0; i < palette.size(); ++i) {
        // An entry that no colour chose keeps its previous value instead of dividing by zero.
        if (sums[i][3] > 0) {
          palette[i] = {Round8(sums[i][0] / sums[i][3]), Round8(sums[i][1] / sums[i][3]),
                        Round8(sums[i][2] / sums[i][3])};
        }
      }
    }
  }
  // Orders by a 3:6:1 brightness score, ties broken by r, g, b; e.g. (10, 0, 0) and (0, 5, 0) both
  // score 30, so (0, 5, 0) comes first.
  std::sort(palette.begin(), palette.end(), [](const Rgb8& a, const Rgb8& b) {
    const int la = a.r * 3 + a.g * 6 + a.b;
    const int lb = b.r * 3 + b.g * 6 + b.b;
    if (la != lb)
      return la < lb;
    return std::tie(a.r, a.g, a.b) < std::tie(b.r, b.g, b.b);
  });
  // The k-means passes can move two entries onto one colour; after the sort such duplicates are
  // adjacent and get dropped.
  palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
  return palette;
}

}  // namespace artwork
