// A drag source that speaks XDND (version 5) the way a file manager or a browser does: it owns
// the XdndSelection, offers the dragged data in the types of its kind, proposes the action that
// the keys held ask for, moves over a target, drops (or leaves when the target refuses) and reads
// the target's answer. For a move that the target reports as done, it deletes the files, as a
// file manager would.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>

namespace xdnd {

// The modifier keys held from a given XdndPosition on.
struct KeyChange {
  int atPosition = 0;  // index of the position over the target, from 0
  bool ctrl = false;
  bool shift = false;
};

struct DragRequest {
  enum class Kind {
    kFiles,  // text/uri-list of file: addresses, plus text/plain with the paths
    kText,   // text/plain and UTF8_STRING only
    kUrl,    // a web address: text/uri-list with an http address, plus text/plain
    kHtml,   // text/html only
  };
  Kind kind = Kind::kFiles;
  std::vector<std::string> files;  // for kFiles: absolute paths
  std::string text;                // for kText, kUrl, kHtml
  bool allowCopy = true;
  bool allowMove = true;
  bool allowLink = true;
  bool holdCtrl = false;   // pressed (through XTest) for the whole drag
  bool holdShift = false;  // pressed (through XTest) for the whole drag
  // Keys pressed and released (through XTest) between positions, after the enter; the keys of
  // the last change stay held until after the drop. The proposed action follows the keys.
  std::vector<KeyChange> keyChanges;
  int fromX = 0, fromY = 0;        // root coordinates where the drag starts
  int toX = 0, toY = 0;            // root coordinates where it ends
  int steps = 4;                   // XdndPosition messages from start to end
  bool dropEvenIfRefused = false;  // send XdndDrop although the last status refused it
  int timeoutMs = 10000;
};

struct DragResult {
  bool targetFound = false;
  bool accepted = false;     // the last XdndStatus accepted the drop
  std::string statusAction;  // the action of the last XdndStatus ("" when none arrived)
  std::vector<std::string> statusActions;  // the action of every XdndStatus, "None" if refused
  bool dropped = false;                    // XdndDrop was sent (otherwise XdndLeave)
  bool finished = false;                   // XdndFinished arrived
  bool finishedSuccess = false;
  std::string finishedAction;  // the action of XdndFinished
  bool deleted = false;        // the files were deleted after a completed move
  int dataRequests = 0;        // how often the target asked for the data
};

// Runs one drag on `display`; nullopt when the display cannot be used.
std::optional<DragResult> Drag(Display* display, const DragRequest& request);

// One line per field, "name=value", for scripts and logs.
std::string Describe(const DragResult& result);

}  // namespace xdnd
