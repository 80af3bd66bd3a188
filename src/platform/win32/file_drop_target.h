// The window's OLE drop target: an IDropTarget that takes file lists (CF_HDROP in global memory)
// and asks the core what each drag may do. The core decides the effect and whether a drop
// raises the got-file event; this object only reads the drag's data, keys and allowed effects
// and answers the drag source.
#pragma once

#include <ole2.h>
#include <shellapi.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "common/types.h"
#include "window/main_window.h"

namespace platform::win32 {

// The paths of a CF_HDROP list, as the core's GB18030 paths (lossless for every UTF-16 name).
std::vector<Text> DroppedPaths(HDROP drop);

class FileDropTarget final : public IDropTarget {
 public:
  // `window` gives the core's window, or null when none takes drops (gone, or busy).
  explicit FileDropTarget(std::function<window::MainWindow*()> window);

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDropTarget
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                      DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                 DWORD* effect) override;

 private:
  ~FileDropTarget() = default;
  DWORD EffectFor(DWORD keys, DWORD allowed) const;

  ULONG references_ = 1;
  std::function<window::MainWindow*()> window_;
  // The drag now over the window offers a file list: set at its enter, cleared at its leave.
  bool offersFileList_ = false;
};

}  // namespace platform::win32
