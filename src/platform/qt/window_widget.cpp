#include "platform/qt/window_widget.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include "platform/qt/file_drop.h"
#include "platform/qt/untitled_window.h"
#include "platform/qt/window_icon.h"
#include "text/encoding.h"

namespace platform::qt {
namespace {

window::KeyState KeysOf(Qt::KeyboardModifiers modifiers) {
  return window::KeyState{modifiers.testFlag(Qt::ControlModifier),
                          modifiers.testFlag(Qt::ShiftModifier),
                          modifiers.testFlag(Qt::AltModifier)};
}

bool ButtonOf(Qt::MouseButton qtButton, window::MouseButton& button) {
  switch (qtButton) {
    case Qt::LeftButton:
      button = window::MouseButton::kLeft;
      return true;
    case Qt::RightButton:
      button = window::MouseButton::kRight;
      return true;
    case Qt::MiddleButton:
      button = window::MouseButton::kMiddle;
      return true;
    default:
      return false;
  }
}

}  // namespace

WindowWidget::WindowWidget() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
  const window::WindowFrame frame = window::MainWindowFrame();
  setFixedSize(frame.width, frame.height);
  setWindowTitle(QString::fromStdString(text::Gb18030ToUtf8(frame.title)));
  setWindowIcon(DefaultWindowIcon());
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Every pixel comes from the canvas: no background fill before painting.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
}

void WindowWidget::Attach(window::MainWindow* mainWindow) {
  main_ = mainWindow;
  followingPointer_ = false;
  update();
}

window::MainWindow* WindowWidget::live() const {
  return (main_ != nullptr && !main_->destroyed()) ? main_ : nullptr;
}

void WindowWidget::CreateUnmapped() {
  if (!testAttribute(Qt::WA_WState_Created)) {
    create();
    ClearWindowTitle(*this);
  }
}

void WindowWidget::ShowCentred() {
  CreateUnmapped();
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect whole = screen->geometry();
    const Rect placed = window::CentredOn(Rect{whole.x(), whole.y(), whole.width(), whole.height()},
                                          width(), height());
    move(placed.x, placed.y);
  }
  show();
  raise();
  activateWindow();
}

void WindowWidget::StartMove() {
  QWindow* handle = windowHandle();
  if (handle != nullptr && handle->startSystemMove()) {
    return;
  }
  // No window manager to hand the move to (a bare X server): follow the pointer until the left
  // button comes up. The press that started the move keeps the pointer grabbed by this widget.
  followingPointer_ = true;
  grabOffset_ = lastGlobalPointer_ - pos();
}

void WindowWidget::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  window::MainWindow* mainWindow = main_;
  if (mainWindow == nullptr) {
    painter.fillRect(event->rect(), palette().button());
    return;
  }
  {
    auto lock = mainWindow->LockCanvas();
    const imaging::Image& canvas = mainWindow->canvas();
    // The canvas is opaque 0xFFRRGGBB, so it is shown as RGB32: a straight copy, no blending.
    const QImage image(reinterpret_cast<const uchar*>(canvas.pixels.data()), canvas.width,
                       canvas.height, static_cast<qsizetype>(canvas.width) * 4,
                       QImage::Format_RGB32);
    painter.drawImage(event->rect(), image, event->rect());
  }
  if (!mainWindow->destroyed()) {
    mainWindow->Painted();
  }
}

void WindowWidget::PressAt(QMouseEvent* event, bool doubleClick) {
  lastGlobalPointer_ = event->globalPosition().toPoint();
  window::MouseButton button;
  window::MainWindow* mainWindow = live();
  if (mainWindow == nullptr || !ButtonOf(event->button(), button)) {
    return;
  }
  const QPoint at = event->position().toPoint();
  mainWindow->MouseDown(at.x(), at.y(), button, KeysOf(event->modifiers()), doubleClick);
}

void WindowWidget::mousePressEvent(QMouseEvent* event) {
  PressAt(event, false);
}

void WindowWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  PressAt(event, true);
}

void WindowWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    followingPointer_ = false;
  }
  window::MouseButton button;
  window::MainWindow* mainWindow = live();
  if (mainWindow == nullptr || !ButtonOf(event->button(), button)) {
    return;
  }
  const QPoint at = event->position().toPoint();
  mainWindow->MouseUp(at.x(), at.y(), button, KeysOf(event->modifiers()));
}

void WindowWidget::mouseMoveEvent(QMouseEvent* event) {
  lastGlobalPointer_ = event->globalPosition().toPoint();
  const bool leftDown = event->buttons().testFlag(Qt::LeftButton);
  if (followingPointer_) {
    if (leftDown) {
      move(lastGlobalPointer_ - grabOffset_);
      return;
    }
    followingPointer_ = false;
  }
  if (window::MainWindow* mainWindow = live()) {
    const QPoint at = event->position().toPoint();
    mainWindow->MouseMove(at.x(), at.y(), leftDown);
  }
}

void WindowWidget::leaveEvent(QEvent* /*event*/) {
  if (window::MainWindow* mainWindow = live()) {
    mainWindow->MouseLeave();
  }
}

void WindowWidget::keyPressEvent(QKeyEvent* event) {
  window::MainWindow* mainWindow = live();
  if (mainWindow != nullptr && event->key() == Qt::Key_Escape &&
      mainWindow->KeyDown(window::MainWindow::kKeyEscape)) {
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void WindowWidget::focusInEvent(QFocusEvent* /*event*/) {}

void WindowWidget::focusOutEvent(QFocusEvent* /*event*/) {}

void WindowWidget::closeEvent(QCloseEvent* event) {
  // A close from outside (the window manager, a session end) destroys the window at once, as
  // Esc does; the core then ends the event loop.
  if (window::MainWindow* mainWindow = live()) {
    mainWindow->Destroy();
  }
  event->accept();
}

window::DropEffect WindowWidget::EffectOf(const QDropEvent& event, bool offersFileList) const {
  const DragState drag = DragStateOf(event, offersFileList);
  return main_ != nullptr ? main_->DragEffect(drag.fileList, drag.keys, drag.allowed)
                          : window::DropEffect::kNone;
}

void WindowWidget::AnswerDrag(QDropEvent* event) {
  AnswerWith(*event, EffectOf(*event, dragOffersFiles_));
}

void WindowWidget::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* dragged = event->mimeData();
  dragOffersFiles_ = live() != nullptr && dragged != nullptr && OffersFileList(*dragged);
  if (!dragOffersFiles_) {
    event->ignore();
    return;
  }
  // A file list is taken in at the enter whatever keys are held: Qt sends the later moves and
  // the drop only to a widget that accepted the enter, and the keys may change before the drop.
  // The move that Qt sends right after the enter gives the source its answer.
  event->setDropAction(ToQtAction(EffectOf(*event, true)));
  event->accept();
}

void WindowWidget::dragMoveEvent(QDragMoveEvent* event) {
  AnswerDrag(event);
}

void WindowWidget::dragLeaveEvent(QDragLeaveEvent* /*event*/) {
  dragOffersFiles_ = false;
}

void WindowWidget::dropEvent(QDropEvent* event) {
  const DragState drag = DragStateOf(*event, dragOffersFiles_);
  dragOffersFiles_ = false;
  std::vector<Text> paths;
  if (drag.fileList && event->mimeData() != nullptr)
    paths = DroppedPaths(*event->mimeData());
  const window::DropEffect reported = main_ != nullptr
                                          ? main_->DropFiles(paths, drag.keys, drag.allowed)
                                          : window::DropEffect::kNone;
  AnswerWith(*event, reported);
}

}  // namespace platform::qt
