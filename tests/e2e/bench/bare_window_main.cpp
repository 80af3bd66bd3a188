// The yardstick for start-up time: a bare frameless Qt window of the same size that paints the
// same blue strip over white, with nothing behind it.
#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>

namespace {

class BareWindow final : public QWidget {
 public:
  BareWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) { setFixedSize(358, 249); }

 protected:
  void paintEvent(QPaintEvent* /*event*/) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.fillRect(0, 0, 358, 27, QColor(0x00, 0x9D, 0xEA));
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  BareWindow window;
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  window.move((screen.width() - 358) / 2, (screen.height() - 249) / 2);
  window.show();
  return QApplication::exec();
}
