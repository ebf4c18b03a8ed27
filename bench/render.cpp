// A bare Qt program drawing a panel of the same size and kind (a title, two cards of text) into a
// PNG at two device pixels per logical pixel, with Qt's default encoding. Given ROWS, the first
// card holds that many limits, each a line of text over a bar, the second two.
//
//   bench_render PATH [ROWS]

#include <cstdlib>
#include <string_view>

#include <QApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    const int limits = argc == 3 ? std::atoi(argv[2]) : 0;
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
        if (limits > 0) {
            const int count = std::string_view(name) == "Codex" ? 2 : limits;
            for (int i = 0; i < count; ++i) {
                rows->addWidget(new QLabel(
                    QStringLiteral("Semanal (Modelo %1) — %2% usado").arg(i).arg(i % 97)));
                auto* bar = new QProgressBar;
                bar->setValue(i % 97);
                bar->setTextVisible(false);
                rows->addWidget(bar);
                rows->addWidget(new QLabel(QStringLiteral("Se reinicia en 1d %1h").arg(i % 24)));
            }
        } else {
            rows->addWidget(
                new QLabel(QStringLiteral("Sesión de 5 h — 12% usado · se reinicia en 2 h")));
            rows->addWidget(
                new QLabel(QStringLiteral("Semanal — 41% usado · se reinicia en 3 d 5 h")));
        }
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
