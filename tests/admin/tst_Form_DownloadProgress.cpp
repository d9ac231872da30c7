// labels: gui net
// The download window through its real widgets: where it stands and what it shows, and the two
// ways it fetches a component file (HTTPS from the update address of our web API server, FTP
// from the test FTP server) with its bar following the bytes; a failed download (an error page,
// a refused account) keeps the old file. The program body's maker gives the global window, which
// also fetches through the progress interface; without a maker nothing is fetched.
#include "Form_DownloadProgress.h"
#include "TestFtp.h"
#include "TestWebApiControl.h"
#include "UDownloadProgress.h"
#include "UInstallSettings.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// Not empty, so comparing the target with it after a failed download also catches a file that was
// deleted or truncated.
const QByteArray kOldComponent = QByteArrayLiteral("the component as it was");

// A file that cannot be opened reads as an empty array instead of failing the test here; the
// comparison that uses the result has to notice it.
QByteArray readAll(const QString &path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
// Opening for writing truncates the file, so nothing of a longer earlier content survives. A short
// write counts as failure.
bool writeAll(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
} // namespace

// The settings in m_update are filled once and shared by the tests; a test that needs a wrong
// address or password changes its own copy, so the order of the tests does not matter.
class tst_Form_DownloadProgress : public QObject {
  Q_OBJECT

  TUpdateSettings m_update;
  // The web server's component files on the local disk. A download is checked byte for byte
  // against the file of the same path here.
  QString m_files;
  // Created in initTestCase, since its address comes from the environment.
  std::unique_ptr<WebApiTest::TControl> m_control;
  // Holds the account used to log in and the root directory that the expected FTP files are read
  // from.
  TestFtp::Server m_ftp;
  // Removed with its contents when the test object is destroyed, so the downloaded files need no
  // clean-up of their own.
  QTemporaryDir m_work;
  // The file each download is aimed at; init() rewrites it before every test row.
  QString m_target;

private slots:
  // A failed check here makes Qt Test skip the test functions, so without the servers there is one
  // clear message instead of a failure in each download.
  void initTestCase() {
    const QString url = qEnvironmentVariable("TESVAR_TEST_WEBAPI_URL");
    const QString control = qEnvironmentVariable("TESVAR_TEST_WEBAPI_CONTROL");
    const QString data = qEnvironmentVariable("TESVAR_TEST_WEBAPI_DATA");
    QVERIFY2(!url.isEmpty() && !control.isEmpty() && !data.isEmpty(),
             "the web API server is not running (scripts/test.sh starts it)");
    QString why;
    QVERIFY2(TestFtp::server(&m_ftp, &why), qPrintable(why));
    m_files = data + QStringLiteral("/files");
    m_control = std::make_unique<WebApiTest::TControl>(control);
    // The update settings as the installation's settings give them for our server.
    m_update.BaseURL =
        QUrl(url).adjusted(QUrl::RemovePath).toString() + InstallSettings::UpdatePath;
    m_update.CAFile = qEnvironmentVariable("TESVAR_TEST_WEBAPI_CA");
    m_update.FTPHost = m_ftp.account.Host;
    m_update.FTPPort = m_ftp.account.Port;
    m_update.FTPUser = m_ftp.account.User;
    m_update.FTPPassword = m_ftp.account.Password;
    QVERIFY(m_work.isValid());
  }

  // Runs before every data row, not just once per function. Successful downloads overwrite the
  // target, so the old component has to be put back for the rows that check it was kept.
  void init() {
    QVERIFY(m_control->Reset());
    m_target = m_work.filePath(QStringLiteral("Tesvar.exe"));
    QVERIFY(writeAll(m_target, kOldComponent));
  }

  // Drives one window through Init with a parent, the two ways of changing its labels, and Init
  // without a parent, so the later steps also show that a reused window is placed and labelled
  // afresh.
  void initShowsWhatIsFetchedCentred() {
    QWidget parent;
    parent.setGeometry(100, 80, 1000, 700);
    TDownloadProgress w(m_update);
    QCOMPARE(w.size(), QSize(398, 330));
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    // A bar left part-way by earlier use: the zero expected below then proves that Init resets it.
    w.ProgressBar->setValue(40);
    w.Init(QStringLiteral("Файл:"), QStringLiteral("Tesvar.exe"), &parent);
    QVERIFY(w.isVisible());
    // Centred on the parent's rectangle, not on the screen: x is 100 + 602 / 2 = 401 and y is 80 +
    // 370 / 2 = 265.
    QCOMPARE(w.pos(), QPoint(100 + (1000 - 398) / 2, 80 + (700 - 330) / 2));
    QCOMPARE(w.lblObjType->text(), QStringLiteral("Файл:"));
    QCOMPARE(w.lblObjName->text(), QStringLiteral("Tesvar.exe"));
    QCOMPARE(w.ProgressBar->value(), 0);
    QCOMPARE(w.ParentForm.data(), &parent);
    const QStringList titles = {QStringLiteral("ЗАГРУЗКА ДАННЫХ"), QStringLiteral("ИЗ ОБЛАЧНОГО"),
                                QStringLiteral("ХРАНИЛИЩА")};
    // The title is spread over three labels that are looked up by exact text among the window's
    // children, so their object names and order are free to change.
    for (const QString &title : titles) {
      bool found = false;
      for (const QLabel *l : w.findChildren<QLabel *>())
        found = found || l->text() == title;
      QVERIFY2(found, qPrintable(title));
    }

    // A status is a single line: it goes into the type label and the name label is hidden.
    // ShowDownload has to show that label again, or the next file name would stay invisible.
    w.ShowStatus(QStringLiteral("Проверка версий"));
    QCOMPARE(w.lblObjType->text(), QStringLiteral("Проверка версий"));
    QVERIFY(w.lblObjName->isHidden());
    w.ShowDownload(QStringLiteral("Загрузка:"), QStringLiteral("Smeta_PR.xlsx"));
    QVERIFY(!w.lblObjName->isHidden());
    QCOMPARE(w.lblObjName->text(), QStringLiteral("Smeta_PR.xlsx"));

    // Without a form to centre on, the screen's centre.
    w.Init(QStringLiteral("Таблица:"), QStringLiteral("measure"), nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The screen's origin is added because a primary screen need not start at 0,0. On a 1920 by
    // 1080 screen at the origin the window stands at 761,375.
    QCOMPARE(w.pos(), QPoint(screen.x() + (screen.width() - 398) / 2,
                             screen.y() + (screen.height() - 330) / 2));
    w.Close();
    QVERIFY(!w.isVisible());
  }

  // The bar counts bytes: both its maximum and its final value equal the file's size. After an
  // HTTP download it stays full, whereas the FTP download ends with it back at 0.
  void httpDownloadFillsTheBar() {
    TDownloadProgress w(m_update);
    w.Init(QStringLiteral("Файл:"), QStringLiteral("Tesvar.exe"), nullptr);
    QVERIFY2(w.HttpDownload(QStringLiteral("/Bin/Tesvar.exe"), m_target),
             qPrintable(w.LastError()));
    const QByteArray expected = readAll(m_files + QStringLiteral("/Bin/Tesvar.exe"));
    QCOMPARE(readAll(m_target), expected);
    QCOMPARE(w.ProgressBar->maximum(), int(expected.size()));
    QCOMPARE(w.ProgressBar->value(), int(expected.size()));
  }

  // One missing-file answer and one server error, since both arrive with a body that could be
  // mistaken for the file.
  void httpErrorPageNeverReachesTheFile_data() {
    QTest::addColumn<QString>("result");
    QTest::newRow("404") << QStringLiteral("404");
    QTest::newRow("500") << QStringLiteral("500");
  }
  void httpErrorPageNeverReachesTheFile() {
    QFETCH(QString, result);
    // The answer carries an HTML body along with the error status. A client that saved the body
    // before looking at the status would put this page in place of the component.
    QVERIFY(m_control->Fault(QStringLiteral("download"), QStringLiteral("result"), result,
                             QStringLiteral("<html>нет такого файла</html>"), 0, true,
                             QStringLiteral("TesvarUpdate")));
    TDownloadProgress w(m_update);
    QVERIFY(!w.HttpDownload(QStringLiteral("/Bin/Tesvar.exe"), m_target));
    // The message has to contain the status number, "404" or "500", so that the reason can be told
    // from the text alone.
    QVERIFY2(w.LastError().contains(result), qPrintable(w.LastError()));
    QCOMPARE(readAll(m_target), kOldComponent);
  }

  // With no base address there is nothing to connect to; the reason already recorded in URLError
  // must come back word for word as LastError, and the target must stay as it was.
  void httpWithoutUpdateAddressFails() {
    TUpdateSettings none = m_update;
    none.BaseURL.clear();
    none.URLError = QStringLiteral("адрес сервера обновлений должен начинаться с https://");
    TDownloadProgress w(none);
    QVERIFY(!w.HttpDownload(QStringLiteral("/Bin/Tesvar.exe"), m_target));
    QCOMPARE(w.LastError(), none.URLError);
    QCOMPARE(readAll(m_target), kOldComponent);
  }

  // The expected bytes come from the FTP server's own root, not from the web server's files.
  void ftpDownloadReplacesTheFile() {
    TDownloadProgress w(m_update);
    w.Init(QStringLiteral("Повторная загрузка:"), QStringLiteral("Tesvar.exe"), nullptr);
    QVERIFY2(w.FtpDownload(QStringLiteral("/Bin/Tesvar.exe"), m_target), qPrintable(w.LastError()));
    const QByteArray expected = readAll(m_ftp.root + QStringLiteral("/Bin/Tesvar.exe"));
    QCOMPARE(readAll(m_target), expected);
    // The bar's maximum is the remote size; the bar is back at 0 and the hourglass gone.
    QCOMPARE(w.ProgressBar->maximum(), int(expected.size()));
    QCOMPARE(w.ProgressBar->value(), 0);
    // Qt returns null when no override cursor is set, so a cursor left behind by the download
    // fails here.
    QVERIFY(!QApplication::overrideCursor());
  }

  // An empty password in a row means "keep the right one", so the second row fails because of the
  // path alone.
  void ftpFailureKeepsTheFile_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("path");
    QTest::newRow("wrong account")
        << QStringLiteral("not-the-password") << QStringLiteral("/Bin/Tesvar.exe");
    QTest::newRow("missing file") << QString() << QStringLiteral("/Bin/none.exe");
  }
  void ftpFailureKeepsTheFile() {
    QFETCH(QString, password);
    QFETCH(QString, path);
    // A copy, so the wrong password does not reach the tests that follow.
    TUpdateSettings update = m_update;
    if (!password.isEmpty())
      update.FTPPassword = password;
    TDownloadProgress w(update);
    QVERIFY(!w.FtpDownload(path, m_target));
    QVERIFY(!w.LastError().isEmpty());
    QCOMPARE(readAll(m_target), kOldComponent);
    QVERIFY(!QApplication::overrideCursor());
  }

  // Follows the global object through its life: made by the registered maker, reused on the next
  // call, freed, and then replaced by a silent one once the maker is gone.
  void registeredMakerGivesTheGlobalWindow() {
    TInstallSettings install;
    install.Update = m_update;
    SetDownloadProgressMaker(DownloadProgressMaker(install));
    IDownloadProgress &global = DownloadProgress();
    // The interface does not tell which implementation is behind it; the cast proves that it is
    // the real window and gives access to its bar.
    auto *window = dynamic_cast<TDownloadProgress *>(&global);
    QVERIFY(window);
    // Kept for the next reload.
    QCOMPARE(&DownloadProgress(), &global);
    global.Init(QStringLiteral("Таблица:"), QStringLiteral("measure"), nullptr);
    global.SetMaximum(10);
    global.SetPosition(4);
    QCOMPARE(window->ProgressBar->value(), 4);
    global.Close();
    QVERIFY(!window->isVisible());
    // Logic that only knows the interface fetches over the window's clients.
    QVERIFY2(global.HttpDownload(QStringLiteral("/Bin/Tesvar.exe"), m_target, {}),
             qPrintable(global.LastError()));
    QCOMPARE(readAll(m_target), readAll(m_files + QStringLiteral("/Bin/Tesvar.exe")));
    // Both steps are needed: freeing drops the window that is being kept, and clearing the maker
    // stops the next DownloadProgress() call from building another.
    FreeDownloadProgress();
    SetDownloadProgressMaker({});
    // Without a maker the progress goes nowhere and nothing is fetched.
    IDownloadProgress &silent = DownloadProgress();
    QVERIFY(!dynamic_cast<TDownloadProgress *>(&silent));
    // The download above has replaced the target, so the old bytes are written again before
    // checking that the silent object leaves them alone.
    QVERIFY(writeAll(m_target, kOldComponent));
    QVERIFY(!silent.HttpDownload(QStringLiteral("/Bin/Tesvar.exe"), m_target, {}));
    QVERIFY(!silent.FtpDownload(QStringLiteral("/Bin/Tesvar.exe"), m_target, {}));
    QVERIFY(!silent.LastError().isEmpty());
    QCOMPARE(readAll(m_target), kOldComponent);
    // Drops the silent object too, so that no global progress object outlives the test.
    FreeDownloadProgress();
  }
};

TESVAR_TEST_MAIN(tst_Form_DownloadProgress)
#include "tst_Form_DownloadProgress.moc"
