#include "xdnd_drag.h"

#include <poll.h>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <sstream>

namespace xdnd {
namespace {

constexpr long kVersion = 5;

struct Atoms {
  explicit Atoms(Display* d)
      : aware(XInternAtom(d, "XdndAware", False)),
        enter(XInternAtom(d, "XdndEnter", False)),
        position(XInternAtom(d, "XdndPosition", False)),
        status(XInternAtom(d, "XdndStatus", False)),
        leave(XInternAtom(d, "XdndLeave", False)),
        drop(XInternAtom(d, "XdndDrop", False)),
        finished(XInternAtom(d, "XdndFinished", False)),
        selection(XInternAtom(d, "XdndSelection", False)),
        typeList(XInternAtom(d, "XdndTypeList", False)),
        actionList(XInternAtom(d, "XdndActionList", False)),
        copy(XInternAtom(d, "XdndActionCopy", False)),
        move(XInternAtom(d, "XdndActionMove", False)),
        link(XInternAtom(d, "XdndActionLink", False)),
        uriList(XInternAtom(d, "text/uri-list", False)),
        textPlain(XInternAtom(d, "text/plain", False)),
        textPlainUtf8(XInternAtom(d, "text/plain;charset=utf-8", False)),
        utf8String(XInternAtom(d, "UTF8_STRING", False)),
        html(XInternAtom(d, "text/html", False)),
        targets(XInternAtom(d, "TARGETS", False)),
        timestampProbe(XInternAtom(d, "XDND_SOURCE_TIME", False)) {}
  Atom aware, enter, position, status, leave, drop, finished, selection, typeList, actionList, copy,
      move, link, uriList, textPlain, textPlainUtf8, utf8String, html, targets, timestampProbe;
};

// One offered type and its bytes.
struct Offer {
  Atom type;
  std::string bytes;
};

std::string FileUri(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file://";
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri;
}

std::vector<Offer> OffersFor(const DragRequest& request, const Atoms& atoms) {
  std::vector<Offer> offers;
  switch (request.kind) {
    case DragRequest::Kind::kFiles: {
      std::string uris;
      std::string paths;
      for (const std::string& file : request.files) {
        uris += FileUri(file) + "\r\n";
        paths += (paths.empty() ? "" : "\n") + file;
      }
      offers.push_back({atoms.uriList, uris});
      offers.push_back({atoms.textPlainUtf8, paths});
      offers.push_back({atoms.utf8String, paths});
      break;
    }
    case DragRequest::Kind::kUrl:
      offers.push_back({atoms.uriList, request.text + "\r\n"});
      offers.push_back({atoms.textPlainUtf8, request.text});
      offers.push_back({atoms.utf8String, request.text});
      break;
    case DragRequest::Kind::kText:
      offers.push_back({atoms.textPlainUtf8, request.text});
      offers.push_back({atoms.textPlain, request.text});
      offers.push_back({atoms.utf8String, request.text});
      break;
    case DragRequest::Kind::kHtml:
      offers.push_back({atoms.html, request.text});
      break;
  }
  return offers;
}

std::string AtomName(Display* d, Atom atom) {
  if (atom == None) {
    return "None";
  }
  char* name = XGetAtomName(d, atom);
  std::string out = name != nullptr ? name : "";
  if (name != nullptr) {
    XFree(name);
  }
  return out;
}

// The XdndAware version of `w`, or 0 when it is not aware.
long AwareVersion(Display* d, Window w, const Atoms& atoms) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long version = 0;
  if (XGetWindowProperty(d, w, atoms.aware, 0, 1, False, AnyPropertyType, &type, &format, &count,
                         &after, &data) == Success &&
      data != nullptr) {
    if (count == 1 && format == 32) {
      version = reinterpret_cast<long*>(data)[0];
    }
    XFree(data);
  }
  return version;
}

// The topmost XdndAware window under the root point (x, y), or None.
Window AwareWindowAt(Display* d, int x, int y, const Atoms& atoms, long& version) {
  const Window root = DefaultRootWindow(d);
  Window current = root;
  for (int depth = 0; depth < 32; ++depth) {
    Window child = None;
    int cx = 0, cy = 0;
    if (!XTranslateCoordinates(d, root, current, x, y, &cx, &cy, &child) || child == None) {
      return None;
    }
    version = AwareVersion(d, child, atoms);
    if (version > 0) {
      return child;
    }
    current = child;
  }
  return None;
}

class Session {
 public:
  Session(Display* d, const DragRequest& request)
      : d_(d), request_(request), atoms_(d), offers_(OffersFor(request, atoms_)) {}

  std::optional<DragResult> Run();

 private:
  Time ServerTime();
  void Send(Window target, Atom type, long l0, long l1, long l2, long l3, long l4);
  bool Pump(const std::function<bool()>& done, int timeoutMs);
  void Handle(XEvent& event);
  void Serve(const XSelectionRequestEvent& request);
  Atom ProposedAction() const;
  void SetKeys(bool ctrl, bool shift);

  Display* d_;
  const DragRequest& request_;
  Atoms atoms_;
  std::vector<Offer> offers_;
  Window source_ = None;
  Window target_ = None;
  bool statusSeen_ = false;
  bool ctrlDown_ = false;
  bool shiftDown_ = false;
  DragResult result_;
};

Time Session::ServerTime() {
  // A property change stamps the server's time on the PropertyNotify event.
  const unsigned char none = 0;
  XChangeProperty(d_, source_, atoms_.timestampProbe, XA_STRING, 8, PropModeReplace, &none, 0);
  XEvent event;
  XWindowEvent(d_, source_, PropertyChangeMask, &event);
  return event.xproperty.time;
}

void Session::Send(Window target, Atom type, long l0, long l1, long l2, long l3, long l4) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.display = d_;
  event.xclient.window = target;
  event.xclient.message_type = type;
  event.xclient.format = 32;
  event.xclient.data.l[0] = l0;
  event.xclient.data.l[1] = l1;
  event.xclient.data.l[2] = l2;
  event.xclient.data.l[3] = l3;
  event.xclient.data.l[4] = l4;
  XSendEvent(d_, target, False, NoEventMask, &event);
  XFlush(d_);
}

void Session::Serve(const XSelectionRequestEvent& request) {
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = d_;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  reply.property = None;
  const Atom property = request.property != None ? request.property : request.target;
  if (request.selection == atoms_.selection) {
    if (request.target == atoms_.targets) {
      std::vector<Atom> types;
      for (const Offer& offer : offers_) {
        types.push_back(offer.type);
      }
      types.push_back(atoms_.targets);
      XChangeProperty(d_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(types.data()),
                      static_cast<int>(types.size()));
      reply.property = property;
    } else {
      for (const Offer& offer : offers_) {
        if (offer.type == request.target) {
          ++result_.dataRequests;
          XChangeProperty(d_, request.requestor, property, offer.type, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(offer.bytes.data()),
                          static_cast<int>(offer.bytes.size()));
          reply.property = property;
          break;
        }
      }
    }
  }
  XSendEvent(d_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
  XFlush(d_);
}

void Session::Handle(XEvent& event) {
  if (event.type == SelectionRequest) {
    Serve(event.xselectionrequest);
    return;
  }
  if (event.type != ClientMessage || event.xclient.format != 32) {
    return;
  }
  const XClientMessageEvent& message = event.xclient;
  if (message.message_type == atoms_.status) {
    statusSeen_ = true;
    result_.accepted = (message.data.l[1] & 1) != 0;
    result_.statusAction =
        result_.accepted ? AtomName(d_, static_cast<Atom>(message.data.l[4])) : "None";
    result_.statusActions.push_back(result_.statusAction);
  } else if (message.message_type == atoms_.finished) {
    result_.finished = true;
    result_.finishedSuccess = (message.data.l[1] & 1) != 0;
    result_.finishedAction = AtomName(d_, static_cast<Atom>(message.data.l[2]));
  }
}

bool Session::Pump(const std::function<bool()>& done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    while (XPending(d_) > 0 && !done()) {
      XEvent event;
      XNextEvent(d_, &event);
      Handle(event);
    }
    if (done()) {
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd fd{ConnectionNumber(d_), POLLIN, 0};
    poll(&fd, 1, static_cast<int>(std::min<long long>(left.count(), 50)));
  }
  return true;
}

Atom Session::ProposedAction() const {
  const bool copy = request_.allowCopy, move = request_.allowMove, link = request_.allowLink;
  if (ctrlDown_ && shiftDown_ && link) {
    return atoms_.link;
  }
  if (ctrlDown_ && !shiftDown_ && copy) {
    return atoms_.copy;
  }
  if (shiftDown_ && !ctrlDown_ && move) {
    return atoms_.move;
  }
  return copy ? atoms_.copy : move ? atoms_.move : link ? atoms_.link : None;
}

void Session::SetKeys(bool ctrl, bool shift) {
  const auto set = [&](KeySym sym, bool& isDown, bool down) {
    const KeyCode code = XKeysymToKeycode(d_, sym);
    if (code != 0 && isDown != down) {
      XTestFakeKeyEvent(d_, code, down ? True : False, CurrentTime);
    }
    isDown = down;
  };
  set(XK_Control_L, ctrlDown_, ctrl);
  set(XK_Shift_L, shiftDown_, shift);
  XSync(d_, False);
}

std::optional<DragResult> Session::Run() {
  const Window root = DefaultRootWindow(d_);
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  source_ = XCreateWindow(d_, root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, CWEventMask,
                          &attributes);
  if (source_ == None) {
    return std::nullopt;
  }
  const Time time = ServerTime();
  XSetSelectionOwner(d_, atoms_.selection, source_, time);
  if (XGetSelectionOwner(d_, atoms_.selection) != source_) {
    XDestroyWindow(d_, source_);
    return std::nullopt;
  }
  std::vector<Atom> types;
  for (const Offer& offer : offers_) {
    types.push_back(offer.type);
  }
  XChangeProperty(d_, source_, atoms_.typeList, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(types.data()),
                  static_cast<int>(types.size()));
  std::vector<Atom> actions;
  if (request_.allowCopy)
    actions.push_back(atoms_.copy);
  if (request_.allowMove)
    actions.push_back(atoms_.move);
  if (request_.allowLink)
    actions.push_back(atoms_.link);
  XChangeProperty(d_, source_, atoms_.actionList, XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(actions.data()),
                  static_cast<int>(actions.size()));

  long version = 0;
  target_ = AwareWindowAt(d_, request_.toX, request_.toY, atoms_, version);
  result_.targetFound = target_ != None;
  if (target_ == None) {
    XDestroyWindow(d_, source_);
    XFlush(d_);
    return result_;
  }
  SetKeys(request_.holdCtrl, request_.holdShift);
  const long used = std::min(version, kVersion);
  const long typeFlags = (used << 24) | (types.size() > 3 ? 1 : 0);
  Send(target_, atoms_.enter, static_cast<long>(source_), typeFlags,
       types.size() > 0 ? static_cast<long>(types[0]) : 0,
       types.size() > 1 ? static_cast<long>(types[1]) : 0,
       types.size() > 2 ? static_cast<long>(types[2]) : 0);
  const int steps = std::max(1, request_.steps);
  int position = 0;
  for (int i = 1; i <= steps; ++i) {
    const int x = request_.fromX + (request_.toX - request_.fromX) * i / steps;
    const int y = request_.fromY + (request_.toY - request_.fromY) * i / steps;
    long unused = 0;
    if (AwareWindowAt(d_, x, y, atoms_, unused) != target_) {
      continue;  // not over the target yet
    }
    for (const KeyChange& change : request_.keyChanges) {
      if (change.atPosition == position) {
        SetKeys(change.ctrl, change.shift);
      }
    }
    ++position;
    const Atom action = ProposedAction();
    statusSeen_ = false;
    Send(target_, atoms_.position, static_cast<long>(source_), 0, (long{x} << 16) | long{y},
         static_cast<long>(time), static_cast<long>(action));
    Pump([this] { return statusSeen_; }, request_.timeoutMs);
  }
  if (result_.accepted || request_.dropEvenIfRefused) {
    result_.dropped = true;
    Send(target_, atoms_.drop, static_cast<long>(source_), 0, static_cast<long>(time), 0, 0);
    Pump([this] { return result_.finished; }, request_.timeoutMs);
  } else {
    Send(target_, atoms_.leave, static_cast<long>(source_), 0, 0, 0, 0);
  }
  SetKeys(false, false);
  // A file manager deletes the originals only when the target reports a completed move.
  if (request_.kind == DragRequest::Kind::kFiles && result_.finished && result_.finishedSuccess &&
      result_.finishedAction == "XdndActionMove") {
    bool all = true;
    for (const std::string& file : request_.files) {
      all = (unlink(file.c_str()) == 0) && all;
    }
    result_.deleted = all;
  }
  XSetSelectionOwner(d_, atoms_.selection, None, time);
  XDestroyWindow(d_, source_);
  XSync(d_, False);
  return result_;
}

}  // namespace

std::optional<DragResult> Drag(Display* display, const DragRequest& request) {
  if (display == nullptr) {
    return std::nullopt;
  }
  Session session(display, request);
  return session.Run();
}

std::string Describe(const DragResult& result) {
  std::ostringstream out;
  out << "target_found=" << result.targetFound << "\n"
      << "accepted=" << result.accepted << "\n"
      << "status_action=" << result.statusAction << "\n"
      << "dropped=" << result.dropped << "\n"
      << "finished=" << result.finished << "\n"
      << "finished_success=" << result.finishedSuccess << "\n"
      << "finished_action=" << result.finishedAction << "\n"
      << "deleted=" << result.deleted << "\n"
      << "data_requests=" << result.dataRequests << "\n";
  return out.str();
}

}  // namespace xdnd
