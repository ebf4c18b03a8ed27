// A bare Qt program drawing a panel of the same size and kind (a title, two cards of text) into a
// PNG at two device pixels per logical pixel, with Qt's default encoding.
//
//   bench_render PATH

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    QApplication application(argc, argv);
    QWidget panel;
    panel.setAttribute(Qt::WA_DontShowOnScreen);
    auto* column = new QVBoxLayout(&panel);
    QFont title = panel.font();
    title.setPointSize(28);
    title.setBold(true);
    auto* heading = new QLabel(QStringLiteral("Límites"));
    heading->setFont(title);
    column->addWidget(heading);
    for (const char* name : {"Claude Code", "Codex"}) {
        column->addWidget(new QLabel(QString::fromUtf8(name)));
        auto* card = new QFrame;
        card->setFrameShape(QFrame::StyledPanel);
        auto* rows = new QVBoxLayout(card);
        rows->addWidget(
            new QLabel(QStringLiteral("Sesión de 5 h — 12% usado · se reinicia en 2 h")));
        rows->addWidget(new QLabel(QStringLiteral("Semanal — 41% usado · se reinicia en 3 d 5 h")));
        column->addWidget(card);
    }
    column->addWidget(new QLabel(QStringLiteral("Se actualiza cada 5 min")));
    panel.setFixedWidth(360);
    panel.show();
    QImage image(panel.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(panel.palette().window().color());
    panel.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
