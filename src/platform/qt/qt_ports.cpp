#include "platform/qt/qt_ports.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QMetaObject>
#include <QString>
#include <QThread>
#include <QUrl>

#include "platform/qt/label_painter.h"
#include "text/encoding.h"

namespace platform::qt {
namespace {

QString ToQString(const Text& gb18030) {
  const std::u16string utf16 = text::Gb18030ToUtf16(gb18030);
  return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size()));
}

}  // namespace

QtPorts::QtPorts(WindowWidget& widget)
    : widget_(widget),
      timers_([&widget](std::int32_t id) {
        if (window::MainWindow* mainWindow = widget.attached()) {
          mainWindow->TimerTick(id);
        }
      }),
      busy_(widget) {}

void QtPorts::Present(const Rect& area) {
  const QRect rect(area.x, area.y, area.width, area.height);
  // While a handler's long work runs, the GUI thread paints presented areas at once.
  if (busy_.Take(rect)) {
    return;
  }
  if (QThread::currentThread() == widget_.thread()) {
    widget_.update(rect);
    return;
  }
  // From a player thread: the repaint request is carried out on the GUI thread.
  QWidget* target = &widget_;
  QMetaObject::invokeMethod(
      target, [target, rect] { target->update(rect); }, Qt::QueuedConnection);
}

void QtPorts::StartWindowMove() {
  widget_.StartMove();
}

void QtPorts::SetTimer(std::int32_t timerId, int periodMs) {
  timers_.Set(timerId, periodMs);
}

void QtPorts::DrawLabelText(imaging::Image& canvas, const Rect& box, const Rect& clip,
                            const Text& text, imaging::Pixel colour, LabelLines lines) {
  qt::DrawLabelText(canvas, box, clip, text, colour, lines);
}

int QtPorts::LabelTextWidth(const Text& line) {
  return qt::LabelTextWidth(line);
}

void QtPorts::RunBusy(const std::function<void()>& work) {
  busy_.Run(work);
}

void QtPorts::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(
      qApp, [task = std::move(task)] { task(); }, Qt::QueuedConnection);
}

void QtPorts::Quit(int exitCode) {
  timers_.StopAll();
  widget_.Attach(nullptr);
  widget_.hide();
  quitCode_ = exitCode;
  QCoreApplication::exit(exitCode);
}

void QtPorts::FatalError(const Text& message) {
  const std::string utf8 = text::Gb18030ToUtf8(message);
  std::fprintf(stderr, "chasha: %s\n", utf8.c_str());
  QMessageBox::critical(nullptr, QString(), ToQString(message));
  // Ends at once: no exit routine, no destructors.
  std::_Exit(-1);
}

void QtPorts::OpenWebPage(const Text& address) {
  // The address goes to the desktop's handler as it is, without any encoding of ours.
  QDesktopServices::openUrl(QUrl(ToQString(address), QUrl::TolerantMode));
}

void QtPorts::RegisterDropTarget() {
  widget_.setAcceptDrops(true);
}

int QtPorts::RunLoop() {
  if (quitCode_) {
    return *quitCode_;
  }
  return QApplication::exec();
}

}  // namespace platform::qt
