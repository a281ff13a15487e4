// The desktop's conveniences: fitting to the window while browsing, pictures and folders
// dropped on the window, the recent game folders and archives, the window's remembered place.
#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QtTest>

#include "ArchiveTreePane.h"
#include "BatchImportDialog.h"
#include "MainWindow.h"
#include "PictureView.h"
#include "RecentPlaces.h"
#include "ShellFixtures.h"
#include "TavrelApplication.h"
#include "browse/FrameAccess.h"
#include "support/BmpWriter.h"

using namespace tavrel;
using namespace tavrel::shell;

namespace {

// Drops `path` on `target` as a file manager would.
void Drop(QWidget* target, const QString& path) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPointF at(10, 10);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
}

}  // namespace

class DesktopTest : public test::ShellTest {
    Q_OBJECT
private slots:
    void init() { QVERIFY(StartOnGoodArchive()); }
    void cleanup() { StopApp(); }

    // Fit to window holds for every frame and every size of the pane until a zoom is chosen.
    void fitToWindowStaysOnWhileBrowsing() {
        PictureView* view = frame_->View();
        view->resize(100, 80);
        frame_->Action("zoomFit")->trigger();
        QVERIFY(view->FitsWindow());
        const double small = view->Zoom();
        view->resize(200, 160);
        QVERIFY(view->Zoom() > small);
        const double fitted = view->Zoom();
        frame_->Action("nextBlock")->trigger();
        frame_->Action("nextFrame")->trigger();
        QVERIFY(view->FitsWindow());
        QCOMPARE(view->Zoom(), fitted);
        frame_->Action("zoomOut")->trigger();
        QVERIFY(!view->FitsWindow());
        const double chosen = view->Zoom();
        view->resize(100, 80);
        QCOMPARE(view->Zoom(), chosen);
    }

    // A picture file dropped on the view goes into the current frame by the import's rules:
    // the frame's size is imported, another size refused with the import's message.
    void droppedPictureIsImported() {
        Session& s = app_->GetSession();
        const auto fits = dir_->path() / "fits.bmp";
        const auto wrong = dir_->path() / "wrong.bmp";
        const Picture picture = test::PatternPicture(4, 4, 9);
        test::WriteFile(fits, test::MakeBmp(picture));
        test::WriteFile(wrong, test::MakeBmp(test::PatternPicture(8, 8, 9)));
        Drop(frame_->View()->viewport(), test::Q(wrong));
        QCOMPARE(dialogs_.messages.size(), std::size_t{1});
        QVERIFY(!s.state.save_enabled);
        Drop(frame_->View()->viewport(), test::Q(fits));
        QCOMPARE(ShownFramePixels(), picture.pixels);
        QVERIFY(s.state.save_enabled);
        QVERIFY(dialogs_.open_starts.isEmpty());  // no dialog was asked
    }

    // A folder dropped on the window (the view or the tree) opens the batch import with it.
    void droppedFolderOpensTheBatchImport() {
        const auto folder = dir_->path() / "pictures";
        std::filesystem::create_directories(folder);
        QStringList filled;
        for (QWidget* target :
             {static_cast<QWidget*>(frame_->View()->viewport()), static_cast<QWidget*>(frame_)}) {
            dialogs_.execs.push_back([&](QDialog& dialog) {
                filled.push_back(qobject_cast<BatchImportDialog*>(&dialog)->FolderField()->text());
                return QDialog::Rejected;
            });
            Drop(target, test::Q(folder));
        }
        QCOMPARE(filled.size(), 2);
        for (const QString& text : filled)
            QCOMPARE(QDir::fromNativeSeparators(text), test::Q(folder));
        QVERIFY(!app_->GetSession().state.busy);
    }

    // Game folders and archives opened are remembered, newest first, and offered in 文件.
    void recentPlacesAreOfferedAndOpen() {
        frame_->Tree()->setCurrentItem(frame_->Tree()->FindItem(game_ / "Spare.bin"));
        frame_->RefreshCommandStates();
        const QStringList archives = RecentPlaces(program_, RecentKind::Archive);
        QCOMPARE(archives.size(), 2);
        QCOMPARE(archives[0], test::Q(game_ / "Spare.bin"));
        QCOMPARE(archives[1], test::Q(game_ / "Good.bin"));
        QCOMPARE(RecentPlaces(program_, RecentKind::GameFolder), QStringList{test::Q(game_)});

        QMenu* menu = frame_->RecentMenu();
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction* a : menu->actions()) texts.push_back(a->text());
        QCOMPARE(texts, (QStringList{QDir::toNativeSeparators(test::Q(game_)), QString(),
                                     QDir::toNativeSeparators(archives[0]),
                                     QDir::toNativeSeparators(archives[1])}));
        menu->actions().back()->trigger();
        QCOMPARE(app_->GetSession().state.archive.archive_path, game_ / "Good.bin");
        QVERIFY(app_->GetSession().state.archive_open);
    }

    // The place and size of the window come back at the next start; without one, the window
    // fits the screen it opens on.
    void windowPlacementIsRemembered() {
        const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
        QVERIFY(frame_->width() <= room.width());
        QVERIFY(frame_->height() <= room.height());
        frame_->show();
        frame_->resize(520, 410);
        QVERIFY(frame_->close());
        app_.reset();
        QVERIFY(StartApp(program_));
        QCOMPARE(frame_->size(), QSize(520, 410));
    }
};

QTEST_MAIN(DesktopTest)
#include "DesktopTest.moc"
