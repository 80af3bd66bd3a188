// xdnd-source: drags files, text, a web address or HTML onto the window at a screen point over
// XDND, like a file manager or a browser would, and prints what the target answered.
//
//   xdnd-source --to X,Y [--from X,Y] (--files PATH... | --text T | --url U | --html H)
//               [--actions copy,move,link] [--ctrl] [--shift] [--force-drop] [--steps N]
//               [--keys-at N,KEYS]...
//
// --ctrl and --shift hold the keys from the enter on; --keys-at holds KEYS (none, ctrl, shift or
// ctrl+shift) from the N-th position over the target (from 0) on, through the drop.
//
// Exit code 0 when a drag took place (whatever the target answered), 1 when no XDND-aware
// window lies at the end point, 2 on bad arguments or no display.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "xdnd_drag.h"

namespace {

bool ParsePoint(const char* text, int& x, int& y) {
  return std::sscanf(text, "%d,%d", &x, &y) == 2;
}

int Usage() {
  std::fprintf(stderr,
               "usage: xdnd-source --to X,Y [--from X,Y] (--files PATH... | --text T | --url U |"
               " --html H) [--actions copy,move,link] [--ctrl] [--shift] [--force-drop]"
               " [--steps N] [--keys-at N,none|ctrl|shift|ctrl+shift]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  xdnd::DragRequest request;
  bool haveTo = false, haveFrom = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--to" && hasValue) {
      haveTo = ParsePoint(argv[++i], request.toX, request.toY);
    } else if (arg == "--from" && hasValue) {
      haveFrom = ParsePoint(argv[++i], request.fromX, request.fromY);
    } else if (arg == "--files") {
      request.kind = xdnd::DragRequest::Kind::kFiles;
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) {
        request.files.emplace_back(argv[++i]);
      }
    } else if ((arg == "--text" || arg == "--url" || arg == "--html") && hasValue) {
      request.kind = arg == "--text"  ? xdnd::DragRequest::Kind::kText
                     : arg == "--url" ? xdnd::DragRequest::Kind::kUrl
                                      : xdnd::DragRequest::Kind::kHtml;
      request.text = argv[++i];
    } else if (arg == "--actions" && hasValue) {
      const std::string actions = argv[++i];
      request.allowCopy = actions.find("copy") != std::string::npos;
      request.allowMove = actions.find("move") != std::string::npos;
      request.allowLink = actions.find("link") != std::string::npos;
    } else if (arg == "--ctrl") {
      request.holdCtrl = true;
    } else if (arg == "--shift") {
      request.holdShift = true;
    } else if (arg == "--force-drop") {
      request.dropEvenIfRefused = true;
    } else if (arg == "--keys-at" && hasValue) {
      const std::string value = argv[++i];
      const std::size_t comma = value.find(',');
      if (comma == std::string::npos) {
        return Usage();
      }
      const std::string keys = value.substr(comma + 1);
      xdnd::KeyChange change;
      change.atPosition = std::atoi(value.substr(0, comma).c_str());
      change.ctrl = keys.find("ctrl") != std::string::npos;
      change.shift = keys.find("shift") != std::string::npos;
      request.keyChanges.push_back(change);
    } else if (arg == "--steps" && hasValue) {
      request.steps = std::atoi(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (!haveTo) {
    return Usage();
  }
  if (!haveFrom) {
    request.fromX = request.toX;
    request.fromY = request.toY;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "xdnd-source: cannot open the display\n");
    return 2;
  }
  const std::optional<xdnd::DragResult> result = xdnd::Drag(display, request);
  XCloseDisplay(display);
  if (!result) {
    std::fprintf(stderr, "xdnd-source: cannot start a drag\n");
    return 2;
  }
  std::fputs(xdnd::Describe(*result).c_str(), stdout);
  return result->targetFound ? 0 : 1;
}
