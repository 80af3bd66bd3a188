/*
 * Serves as the window's OLE drop target and turns CF_HDROP file lists into GB18030 paths for the
 * core. Each drag hook asks `EffectFor`, which passes the keys, the source's allowed effects and
 * whether the drag offers a file list to the core's `DragEffect`. `DragEnter` sets that flag, and
 * `DragLeave` and `Drop` clear it. `Drop` reads the list and hands it to `DropFiles`. The object
 * is reference counted: it starts at one and deletes itself when `Release` brings the count to
 * zero.
 */
#include "platform/win32/file_drop_target.h"

#include <utility>

#include "text/path_encoding.h"

namespace platform::win32 {
namespace {

FORMATETC FileListFormat() {
  return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

window::KeyState KeysOf(DWORD keys) {
  return window::KeyState{(keys & MK_CONTROL) != 0, (keys & MK_SHIFT) != 0, (keys & MK_ALT) != 0};
}

window::AllowedEffects AllowedOf(DWORD effects) {
  return window::AllowedEffects{(effects & DROPEFFECT_COPY) != 0, (effects & DROPEFFECT_MOVE) != 0,
                                (effects & DROPEFFECT_LINK) != 0};
}

DWORD ToDropEffect(window::DropEffect effect) {
  switch (effect) {
    case window::DropEffect::kCopy:
      return DROPEFFECT_COPY;
    case window::DropEffect::kMove:
      return DROPEFFECT_MOVE;
    case window::DropEffect::kLink:
      return DROPEFFECT_LINK;
    case window::DropEffect::kNone:
      break;
  }
  return DROPEFFECT_NONE;
}

}  // namespace

std::vector<Text> DroppedPaths(HDROP drop) {
  std::vector<Text> paths;
  // With an index of 0xFFFFFFFF, DragQueryFileW returns the number of files in the list and copies
  // nothing.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // Each path in full: its length first, then the path into a buffer of that length plus one.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::u16string path(length + 1, u'\0');
    const UINT copied =
        DragQueryFileW(drop, i, reinterpret_cast<wchar_t*>(path.data()), length + 1);
    // The copy count excludes the terminating NUL, so this drops it. For example, a 5-character
    // path gets a 6-unit buffer, 5 units are copied, and the string is resized to 5.
    path.resize(copied);
    paths.push_back(text::Utf16PathToGb18030(path));
  }
  return paths;
}

FileDropTarget::FileDropTarget(std::function<window::MainWindow*()> window)
    : window_(std::move(window)) {}

HRESULT STDMETHODCALLTYPE FileDropTarget::QueryInterface(REFIID riid, void** object) {
  if (object == nullptr)
    return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE FileDropTarget::AddRef() {
  return InterlockedIncrement(&references_);
}

ULONG STDMETHODCALLTYPE FileDropTarget::Release() {
  const ULONG left = InterlockedDecrement(&references_);
  if (left == 0)
    delete this;
  return left;
}

// A null window from the callback means the window is gone or busy, and every drag then shows no
// effect.
DWORD FileDropTarget::EffectFor(DWORD keys, DWORD allowed) const {
  const window::MainWindow* mainWindow = window_();
  if (mainWindow == nullptr)
    return DROPEFFECT_NONE;
  return ToDropEffect(mainWindow->DragEffect(offersFileList_, KeysOf(keys), AllowedOf(allowed)));
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragEnter(IDataObject* data, DWORD keys, POINTL /*point*/,
                                                    DWORD* effect) {
  if (effect == nullptr)
    return E_INVALIDARG;
  FORMATETC format = FileListFormat();
  // A drag with no data, or whose data cannot supply CF_HDROP in global memory, is recorded as
  // offering no file list.
  offersFileList_ = data != nullptr && data->QueryGetData(&format) == S_OK;
  *effect = EffectFor(keys, *effect);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragOver(DWORD keys, POINTL /*point*/, DWORD* effect) {
  if (effect == nullptr)
    return E_INVALIDARG;
  *effect = EffectFor(keys, *effect);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::DragLeave() {
  offersFileList_ = false;
  return S_OK;
}

HRESULT STDMETHODCALLTYPE FileDropTarget::Drop(IDataObject* data, DWORD keys, POINTL /*point*/,
                                               DWORD* effect) {
  if (effect == nullptr)
    return E_INVALIDARG;
  // The source's allowed effects are kept here because `*effect` is overwritten below and
  // `DropFiles` still needs them.
  const DWORD allowed = *effect;
  // This must run before the flag is cleared on the next line, since `EffectFor` reads
  // `offersFileList_`.
  const DWORD chosen = EffectFor(keys, allowed);
  window::MainWindow* mainWindow = window_();
  offersFileList_ = false;
  // The drop's answer never says it was carried out: a source that offered a move must not
  // delete its file because we read it. The core reports none whether or not its event ran.
  *effect = DROPEFFECT_NONE;
  if (chosen == DROPEFFECT_NONE || mainWindow == nullptr || data == nullptr)
    return E_FAIL;
  FORMATETC format = FileListFormat();
  STGMEDIUM medium{};
  if (data->GetData(&format, &medium) != S_OK)
    return E_FAIL;
  std::vector<Text> paths;
  // If the memory cannot be locked, `paths` stays empty and the core still gets the drop with an
  // empty list.
  if (void* locked = GlobalLock(medium.hGlobal)) {
    paths = DroppedPaths(static_cast<HDROP>(locked));
    GlobalUnlock(medium.hGlobal);
  }
  // The paths have already been copied, so the medium can be released here.
  ReleaseStgMedium(&medium);
  // The got-file event runs now, before the drag source has its answer.
  *effect = ToDropEffect(mainWindow->DropFiles(paths, KeysOf(keys), AllowedOf(allowed)));
  // `Drop` returns E_FAIL on this path as on the others, and the core's effect reaches the source
  // only through `*effect`.
  return E_FAIL;
}

}  // namespace platform::win32
