/*
 * Shows a fetch in a small window and can carry it out itself. HttpDownload and FtpDownload take
 * addresses and limits from FUpdate, hand the transfer over and receive its progress in
 * showProgress, which moves the bar and lets pending events run. A caller that does its own
 * loading uses Init, SetMaximum, SetPosition and Close instead. Both downloads clear FLastError
 * first, so it speaks of the latest one only.
 */
#include "Form_DownloadProgress.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace {
// The height follows from the font: 16 points give 16 * 2 + 8 = 40, exactly the step between the
// title lines at 40, 80 and 120.
QLabel *label(const QString &name, const QString &text, QWidget *parent, int top, int pointSize,
              bool bold) {
  auto *l = new QLabel(text, parent);
  l->setObjectName(name);
  QFont f = l->font();
  f.setPointSize(pointSize);
  f.setBold(bold);
  l->setFont(f);
  l->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  l->setGeometry(10, top, TDownloadProgress::FormWidth - 20, pointSize * 2 + 8);
  return l;
}

// The bar's range is an int: beyond it the bar counts kilobytes.
constexpr qint64 kBarLimit = 0x7fffffff;
} // namespace

// FUpdate is a copy, so later changes to the caller's settings do not reach this window.
TDownloadProgress::TDownloadProgress(const TUpdateSettings &Update, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), FUpdate(Update) {
  setObjectName(QStringLiteral("DownloadProgress"));
  setWindowTitle(QStringLiteral("DownloadProgress"));
  setFixedSize(FormWidth, FormHeight);
  setAutoFillBackground(true);
  label(QStringLiteral("lblTitle1"), QStringLiteral("ЗАГРУЗКА ДАННЫХ"), this, 40, 16, true);
  label(QStringLiteral("lblTitle2"), QStringLiteral("ИЗ ОБЛАЧНОГО"), this, 80, 16, true);
  label(QStringLiteral("lblTitle3"), QStringLiteral("ХРАНИЛИЩА"), this, 120, 16, true);
  lblObjType =
      label(QStringLiteral("lblObjType"), QStringLiteral("Таблица:"), this, 190, 10, false);
  lblObjName =
      label(QStringLiteral("lblObjName"), QStringLiteral("<таблица>"), this, 220, 10, true);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setGeometry(20, 270, FormWidth - 40, 22);
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
}

TDownloadProgress::~TDownloadProgress() = default;

void TDownloadProgress::Init(const QString &ObjType, const QString &ObjName, QWidget *ParForm) {
  ParentForm = ParForm;
  if (ParForm) {
    // Centres on the parent: one at x 100 and 1000 wide puts this 398 wide window at 100 + (1000 -
    // 398) / 2 = 401.
    move(ParForm->x() + (ParForm->width() - width()) / 2,
         ParForm->y() + (ParForm->height() - height()) / 2);
  } else if (const QScreen *screen = QGuiApplication::primaryScreen()) {
    const QRect s = screen->geometry();
    move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
  }
  lblObjType->setText(ObjType);
  lblObjName->setText(ObjName);
  // An earlier ShowStatus may have hidden the name.
  lblObjName->show();
  ProgressBar->setValue(0);
  show();
}

// A negative count becomes 0; with both ends of the range at 0, Qt draws a busy bar instead of a
// share.
void TDownloadProgress::SetMaximum(int Maximum) {
  ProgressBar->setMaximum(std::max(Maximum, 0));
}

void TDownloadProgress::SetPosition(int Position) {
  // QProgressBar ignores a value outside its range, so the position is clamped: with a maximum of
  // 50, 60 shows a full bar.
  ProgressBar->setValue(std::clamp(Position, ProgressBar->minimum(), ProgressBar->maximum()));
  QCoreApplication::processEvents();
}

void TDownloadProgress::Close() {
  // Only hidden, not freed, so Init can show it again.
  hide();
}

void TDownloadProgress::ShowStatus(const QString &aTXT) {
  lblObjType->setText(aTXT);
  lblObjName->hide();
  QCoreApplication::processEvents();
}

void TDownloadProgress::ShowDownload(const QString &aTXT, const QString &aFileName) {
  lblObjType->setText(aTXT);
  lblObjName->setText(aFileName);
  lblObjName->show();
  QCoreApplication::processEvents();
}

void TDownloadProgress::showProgress(qint64 Total, qint64 Done) {
  // A total of 0 or less leaves the bar as it is, but events still run.
  if (Total > 0) {
    // Both numbers are scaled alike: of 3,000,000,000 bytes the maximum becomes 2,929,687, and
    // 1,500,000,000 done shows as 1,464,843.
    const bool scaled = Total > kBarLimit;
    ProgressBar->setMaximum(int(scaled ? Total / 1024 : Total));
    ProgressBar->setValue(
        int(std::min(scaled ? Done / 1024 : Done, qint64(ProgressBar->maximum()))));
  }
  QCoreApplication::processEvents();
}

bool TDownloadProgress::HttpDownload(const QString &url, const QString &path,
                                     const FileTransfer::TCheck &Check) {
  FLastError.clear();
  // Without a base address no transfer starts; URLError, when set, is the more exact reason.
  if (FUpdate.BaseURL.isEmpty()) {
    FLastError = FUpdate.URLError.isEmpty() ? QStringLiteral("не задан адрес сервера обновлений")
                                            : FUpdate.URLError;
    return false;
  }
  FileTransfer::THttpSettings http;
  http.CAFile = FUpdate.CAFile;
  http.ConnectTimeoutMs = 60000;
  http.ResponseTimeoutMs = 60000;
  http.MaxBytes = FUpdate.MaxFileBytes;
  return FileTransfer::HttpDownload(
      QUrl(FUpdate.BaseURL + url), path, http,
      [this](qint64 total, qint64 done) { showProgress(total, done); }, Check, &FLastError);
}

bool TDownloadProgress::FtpDownload(const QString &url, const QString &path,
                                    const FileTransfer::TCheck &Check) {
  FLastError.clear();
  // Qt stacks override cursors, so this needs exactly one restore below, and no return may come
  // between them.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  TFtpAccount account;
  account.Host = FUpdate.FTPHost;
  account.Port = FUpdate.FTPPort;
  account.User = FUpdate.FTPUser;
  account.Password = FUpdate.FTPPassword;
  IdFTP1 = std::make_unique<TFtpSession>(account);
  IdFTP1->SetMaxFileBytes(FUpdate.MaxFileBytes);
  bool ok = false;
  const qint64 size = IdFTP1->Size(url, &FLastError);
  // A negative size means the request failed: Get is skipped and FLastError keeps the reason.
  if (size >= 0) {
    showProgress(size, 0);
    ProgressBar->setValue(0);
    ok = IdFTP1->Get(
        url, path, [this](qint64 total, qint64 done) { showProgress(total, done); }, Check,
        &FLastError);
  }
  // A session serves one download; the next one builds its own.
  IdFTP1.reset();
  QApplication::restoreOverrideCursor();
  ProgressBar->setValue(0);
  return ok;
}

// The lambda keeps a reference, so Install must outlive the maker. Each call makes a new window
// with the settings as they are at that time.
TDownloadProgressMaker DownloadProgressMaker(const TInstallSettings &Install) {
  return [&Install]() -> std::unique_ptr<IDownloadProgress> {
    return std::make_unique<TDownloadProgress>(Install.Update);
  };
}
