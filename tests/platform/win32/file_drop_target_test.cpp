// The window's IDropTarget driven without a real drag: DragEnter, DragOver and Drop with a
// hand-made IDataObject, against the core's window over the recording ports.
#include "platform/win32/file_drop_target.h"

#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/default_media.h"
#include "platform/null/null_ports.h"
#include "text/encoding.h"
#include "text/path_encoding.h"
#include "window/ids.h"
#include "window/main_window.h"

namespace {

using platform::win32::FileDropTarget;

// Data offered by a drag: a file list (CF_HDROP in global memory, wide names) or text only.
class FakeData final : public IDataObject {
 public:
  // offersFiles decides whether CF_HDROP is on offer at all. paths are the names that GetData
  // packs into the list, and they are kept even when files are not offered.
  FakeData(bool offersFiles, std::vector<std::wstring> paths)
      : offersFiles_(offersFiles), paths_(std::move(paths)) {}

  // Counts every GetData call, refused ones included, so a test can prove that a refused or
  // windowless drop never fetched the list.
  int getDataCalls = 0;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDataObject)) {
      *object = static_cast<IDataObject*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on the test's stack.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  // The counts are constant, so no AddRef or Release call the target makes can delete this object.
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  // Builds a fresh CF_HDROP block on each call: a DROPFILES header, then the wide names, each
  // ending in NUL, then one more NUL. For the names "a" and "bc", chars is 1 + 2 + 3 = 6 wide
  // characters after the header. pUnkForRelease is null, so the caller owns the HGLOBAL and frees
  // it with ReleaseStgMedium.
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    ++getDataCalls;
    if (QueryGetData(format) != S_OK)
      return DV_E_FORMATETC;
    std::size_t chars = 1;  // the list's closing NUL
    for (const std::wstring& path : paths_)
      chars += path.size() + 1;
    // GMEM_ZEROINIT leaves the list's final NUL, and the header fields not set below, at zero.
    HGLOBAL memory =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* files = static_cast<DROPFILES*>(GlobalLock(memory));
    // pFiles is the offset from the start of the block to the first name, which lies just past the
    // header.
    files->pFiles = sizeof(DROPFILES);
    files->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(files) + sizeof(DROPFILES));
    for (const std::wstring& path : paths_) {
      std::memcpy(names, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
      names += path.size() + 1;
    }
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  // Text in global memory is always offered, but a file list only when offersFiles is set. A
  // text-only object therefore passes for a drag of plain text.
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    if (format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) != 0)
      return offersFiles_ ? S_OK : DV_E_FORMATETC;
    if (format->cfFormat == CF_UNICODETEXT && (format->tymed & TYMED_HGLOBAL) != 0)
      return S_OK;
    return DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }

 private:
  bool offersFiles_;
  std::vector<std::wstring> paths_;
};

class FileDropTargetTest : public testing::Test {
 protected:
  // Wires the drop object's got-file event into gotFile before the window is built. It then loads
  // the window over recording ports and creates the target, so each test sees exactly the drops
  // that the window raised.
  void SetUp() override {
    window::EventWiring events;
    events.Connect(window::ids::拖放对象1, window::EventKind::kGotFile,
                   [this](const window::EventArgs& e) { gotFile.push_back(e.text); });
    mainWindow =
        std::make_unique<window::MainWindow>(ports, std::move(events), app::DefaultPictureMedia());
    ASSERT_TRUE(mainWindow->Load());
    // The target gets a getter rather than the window itself; NoWindowTakesNoDrop passes one that
    // returns null.
    target = new FileDropTarget([this] { return mainWindow.get(); });
  }
  // The fixture gives up its target with Release, never with delete.
  void TearDown() override {
    if (target != nullptr)
      target->Release();
  }

  platform::null::RecordingPorts ports;
  std::unique_ptr<window::MainWindow> mainWindow;
  std::vector<Text> gotFile;
  FileDropTarget* target = nullptr;
};

// Every effect a source can allow; rows that test the choice by plain drag, Ctrl or Shift pass it
// as the allowed set.
constexpr DWORD kAll = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

struct EffectCase {
  const char* name;
  bool offersFiles;
  DWORD keys;
  DWORD allowed;
  DWORD effect;  // shown at the enter and the over, and whether the drop raises the event
};

// Traced from the rows: with no key the drag copies when copying is allowed, otherwise it moves or
// links as the source allows. Ctrl demands a copy and Shift a move, giving none where the source
// forbids it. Both keys together, or a text-only drag, give none.
const EffectCase kEffectCases[] = {
    {"plain drag copies", true, MK_LBUTTON, kAll, DROPEFFECT_COPY},
    {"plain drag of a move-only source moves", true, MK_LBUTTON, DROPEFFECT_MOVE, DROPEFFECT_MOVE},
    {"plain drag of a link-only source links", true, MK_LBUTTON, DROPEFFECT_LINK, DROPEFFECT_LINK},
    {"Ctrl asks for a copy", true, MK_LBUTTON | MK_CONTROL, kAll, DROPEFFECT_COPY},
    {"Ctrl without copying allowed", true, MK_LBUTTON | MK_CONTROL, DROPEFFECT_MOVE,
     DROPEFFECT_NONE},
    {"Shift asks for a move", true, MK_LBUTTON | MK_SHIFT, kAll, DROPEFFECT_MOVE},
    {"Ctrl and Shift drop nothing", true, MK_LBUTTON | MK_CONTROL | MK_SHIFT, kAll,
     DROPEFFECT_NONE},
    {"text is no file list", false, MK_LBUTTON, kAll, DROPEFFECT_NONE},
};

TEST_F(FileDropTargetTest, EffectFollowsTheDataTheKeysAndTheSource) {
  for (const EffectCase& c : kEffectCases) {
    SCOPED_TRACE(c.name);
    // gotFile is shared by all rows, so it is emptied before each one.
    gotFile.clear();
    FakeData data(c.offersFiles, {L"C:\\data\\setup.exe"});
    // effect goes both ways: the allowed set goes in and the chosen effect comes out, so it is
    // reset before every call.
    DWORD effect = c.allowed;
    EXPECT_EQ(target->DragEnter(&data, c.keys, POINTL{10, 10}, &effect), S_OK);
    EXPECT_EQ(effect, c.effect);
    effect = c.allowed;
    EXPECT_EQ(target->DragOver(c.keys, POINTL{12, 12}, &effect), S_OK);
    EXPECT_EQ(effect, c.effect);
    effect = c.allowed;
    // Every drop is answered as not carried out, whatever it did.
    EXPECT_EQ(target->Drop(&data, c.keys, POINTL{12, 12}, &effect), E_FAIL);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    if (c.effect == DROPEFFECT_NONE) {
      EXPECT_TRUE(gotFile.empty());
      EXPECT_EQ(data.getDataCalls, 0) << "the list was fetched for a refused drop";
    } else {
      EXPECT_EQ(gotFile, std::vector<Text>{"C:\\data\\setup.exe"});
    }
  }
}

TEST_F(FileDropTargetTest, OverFollowsTheKeysHeldNow) {
  FakeData data(true, {L"C:\\a.exe"});
  DWORD effect = kAll;
  // With no key held, the enter would copy. The Shift held at DragOver turns this into a move, so
  // the effect is chosen anew from each call's keys rather than kept from the enter.
  target->DragEnter(&data, MK_LBUTTON, POINTL{}, &effect);
  effect = kAll;
  target->DragOver(MK_LBUTTON | MK_SHIFT, POINTL{}, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_MOVE));
  // After a leave the next drag starts afresh.
  EXPECT_EQ(target->DragLeave(), S_OK);
  // No paths are needed, since a text-only object never hands out a list.
  FakeData text(false, {});
  effect = kAll;
  target->DragEnter(&text, MK_LBUTTON, POINTL{}, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
}

TEST_F(FileDropTargetTest, SeveralFilesRaiseOneEventWithEveryPathFollowedByCrLf) {
  FakeData data(true, {L"C:\\a.exe", L"C:\\b.dll", L"C:\\c.txt"});
  DWORD effect = kAll;
  target->DragEnter(&data, MK_LBUTTON, POINTL{}, &effect);
  effect = kAll;
  EXPECT_EQ(target->Drop(&data, MK_LBUTTON, POINTL{}, &effect), E_FAIL);
  // All the paths arrive in one event, each followed by CR LF, the last one included.
  EXPECT_EQ(gotFile, std::vector<Text>{"C:\\a.exe\r\nC:\\b.dll\r\nC:\\c.txt\r\n"});
}

TEST_F(FileDropTargetTest, NoWindowTakesNoDrop) {
  FakeData data(true, {L"C:\\a.exe"});
  // Made apart from the fixture and released by hand. Its getter finds no window.
  FileDropTarget* orphan = new FileDropTarget([] { return nullptr; });
  DWORD effect = kAll;
  EXPECT_EQ(orphan->DragEnter(&data, MK_LBUTTON, POINTL{}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  effect = kAll;
  EXPECT_EQ(orphan->Drop(&data, MK_LBUTTON, POINTL{}, &effect), E_FAIL);
  // With no window, neither DragEnter nor Drop asked the data for its list.
  EXPECT_EQ(data.getDataCalls, 0);
  orphan->Release();
}

TEST_F(FileDropTargetTest, AnswersOnlyItsOwnInterfaces) {
  void* object = nullptr;
  ASSERT_EQ(target->QueryInterface(IID_IDropTarget, &object), S_OK);
  // Each successful QueryInterface adds a reference, which the test releases here so the count
  // stays balanced for TearDown.
  static_cast<IUnknown*>(object)->Release();
  ASSERT_EQ(target->QueryInterface(IID_IUnknown, &object), S_OK);
  static_cast<IUnknown*>(object)->Release();
  EXPECT_EQ(target->QueryInterface(IID_IDataObject, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
}

// Names in any characters, a lone surrogate too, come back unchanged when the core's path is
// made native again for opening the file.
TEST(DroppedPaths, EveryWideNameComesBackUnchanged) {
  const std::vector<std::wstring> names = {
      L"C:\\data\\setup.exe",
      L"C:\\\u6837\u672c \u6587\u4ef6.exe",                   // 样本 文件.exe
      L"C:\\\u00c4\u00d6\u65e5\u672c\u8a9e\U0001F600.exe",    // ÄÖ日本語😀.exe
      std::wstring(L"C:\\lone") + wchar_t(0xD800) + L".exe",  // an unpaired surrogate
  };
  FakeData data(true, names);
  // lindex -1 asks for all of the data; FakeData looks only at cfFormat and tymed.
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  ASSERT_EQ(data.GetData(&format, &medium), S_OK);
  const std::vector<Text> paths =
      platform::win32::DroppedPaths(static_cast<HDROP>(GlobalLock(medium.hGlobal)));
  GlobalUnlock(medium.hGlobal);
  ReleaseStgMedium(&medium);
  ASSERT_EQ(paths.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Each name must come back to exactly the same UTF-16, the unpaired surrogate included, so the
    // core's GB18030 text loses nothing.
    const std::u16string back = text::Gb18030ToUtf16Path(paths[i]);
    EXPECT_EQ(std::wstring(back.begin(), back.end()), names[i]) << i;
  }
  // Apart from the round trip, an ordinary name must be exactly its GB18030 encoding.
  EXPECT_EQ(paths[1], text::Utf8ToGb18030("C:\\样本 文件.exe"));
}

}  // namespace
