#include "Web_Client_Datamodule.h"
#include "Web_Client_Private.h"

#include "FileTransfer.h"
#include "MemTable.h"
#include "TesvarUtil.h"
#include "UAppSession.h"
#include "UApp_Ver.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "UInstallSettings.h"
#include "UJsonReaders.h"
#include "ULocTables.h"
#include "ULogStrings.h"
#include "USecretMask.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFont>
#include <QGuiApplication>
#include <QIODevice>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

TWebCLD *WebCLD = nullptr;

namespace {

const QString kLicenseScript = QStringLiteral("license.php");
const QString kUsersScript = QStringLiteral("users.php");

const QString kNoAnswer = QStringLiteral("Не получен или некорректный ответ сервера");
const QString kNoVersionInfo = QStringLiteral("Не удалось получить информацию о текущей версии");
using WebCLDPrivate::kParseError;

QString headerTemplate() {
  return QStringLiteral(
      R"({ "Client_id" : "[1]", "Lic_id" : "[2]", "H" : "[3]", "M" : "[4]", "D" : "[5]" })");
}

// The request body. The HTTP client reads it again in two cases: to follow a 307 or 308 (the
// server answered and did nothing), and to send the request once more when a connection closed
// before any answer (the server may have done the work). Only the first is let through: the
// body rewinds only once an answer's status is in, so a request the server may already have
// acted on is never repeated behind the caller's back. (Not a QBuffer: the HTTP client reads a
// buffer's bytes directly and would rewind them itself.)
class TOnceBody : public QIODevice {
public:
  explicit TOnceBody(const QByteArray &body) : m_body(body) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  void SetReply(QNetworkReply *reply) { m_reply = reply; }
  bool isSequential() const override { return true; }
  bool reset() override {
    if (!m_reply || !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
      return false;
    m_pos = 0;
    return true;
  }
  qint64 bytesAvailable() const override { return m_body.size() - m_pos; }

protected:
  qint64 readData(char *data, qint64 maxSize) override {
    const qint64 n = std::min(maxSize, qint64(m_body.size()) - m_pos);
    if (n <= 0)
      return m_pos >= m_body.size() ? -1 : 0;
    std::memcpy(data, m_body.constData() + m_pos, size_t(n));
    m_pos += n;
    return n;
  }
  qint64 writeData(const char *, qint64) override { return -1; }

private:
  QByteArray m_body;
  qint64 m_pos = 0;
  QPointer<QNetworkReply> m_reply;
};

QString dateTimeShown(TDateTime serial) {
  return TextFormat::dateTimeText(serial, TextFormat::DateTimeForm::Full);
}

// The forum dates the server sends; an unset date (serial 0) goes as empty text.
QString dateTimeSent(TDateTime serial) {
  return serial == 0 ? QString() : DateTimeToYMDHMS(serial);
}

// One message as the rich-text control shows it: a header line, then the text in body size.
// The document's HTML is what the rows keep.
QString renderMessage(QTextDocument &Doc, const QString &header, const QString &body) {
  Doc.clear();
  QTextDocument *doc = &Doc;
  QFont font(QStringLiteral("Verdana"));
  font.setPointSize(10);
  doc->setDefaultFont(font);
  QTextCursor cursor(doc);
  QTextCharFormat headerFormat;
  headerFormat.setFontFamilies({QStringLiteral("Verdana")});
  headerFormat.setFontPointSize(8);
  headerFormat.setFontWeight(QFont::Bold);
  headerFormat.setForeground(QColor(0x1F, 0x3A, 0x6E));
  cursor.insertText(header, headerFormat);
  cursor.insertBlock();
  QTextCharFormat bodyFormat;
  bodyFormat.setFontFamilies({QStringLiteral("Verdana")});
  bodyFormat.setFontPointSize(10);
  QString text = body;
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
  cursor.insertText(text, bodyFormat);
  return doc->toHtml();
}

// Every failure while filling a table from an answer; the table is then left empty, never half
// filled.
struct EParseError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

QString exceptionLine(const std::exception &e) {
  QString name = QStringLiteral("Exception");
  if (dynamic_cast<const EDataSetError *>(&e))
    name = QStringLiteral("EDataSetError");
  else if (dynamic_cast<const EParseError *>(&e))
    name = QStringLiteral("EParseError");
  return name + QStringLiteral(" :: ") + QString::fromUtf8(e.what());
}

} // namespace

// ---- helpers of one request ----

struct TWebCLD::TTransport {
  bool ok = false;
  QByteArray content;
  QString errorClass;
  QString errorText;
};

struct TWebCLD::TPrepared {
  QString url;
  QByteArray body;
  int timeoutMs = InstallSettings::DefaultTimeoutSeconds * 1000;
  qint64 maxBytes = 0;
  QString caFile;
};

// While the request is on its way, the windows take no input: clicks, keys, the wheel and the
// window manager's close button are dropped, so nothing the user does can start a second
// request or pull a window away from under the first. Painting, timers and the network go on.
class TWebCLD::TInputBlock : public QObject {
public:
  TInputBlock() {
    if (QCoreApplication::instance())
      QCoreApplication::instance()->installEventFilter(this);
  }
  ~TInputBlock() override {
    if (QCoreApplication::instance())
      QCoreApplication::instance()->removeEventFilter(this);
  }

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
      return true;
    case QEvent::Close:
      return event->spontaneous();
    default:
      return false;
    }
  }
};

TWebCLD::TWebCLD(const TInstallSettings &Install, const TAppSession &Session, QObject *parent)
    : QObject(parent), FInstall(Install), FSession(Session) {
  setObjectName(QStringLiteral("WebCLD"));
  FRestClient = new QNetworkAccessManager(this);
  FRestClient->setObjectName(QStringLiteral("WebD_RESTClient"));
  LocTables = new TMemTable(this); // freed with the client
  LocTables->setObjectName(QStringLiteral("LocTables"));
  LocTables::MakeStateLayout(*LocTables);
}

TWebCLD::~TWebCLD() = default;

// ---- the wire rules ----

QString TWebCLD::DayKey(int DayOfYear, const QString &KEY_IDENT) {
  QString d = QString::number((DayOfYear - 1) % 100);
  // The server builds the key the same way: a one-digit number is followed by "0", not led by
  // it (day 5 gives "40").
  if (d.size() == 1)
    d += QLatin1Char('0');
  const auto decoded =
      QByteArray::fromBase64Encoding(KEY_IDENT.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || KEY_IDENT.isEmpty())
    return QString();
  return QString::fromLatin1((d.toLatin1() + *decoded).toBase64());
}

QString TWebCLD::HeaderText(int ID_CLIENT, int LIC_ID, const QDateTime &At) {
  const QString hhnnss = At.time().toString(QStringLiteral("HH:mm:ss"));
  QString text = headerTemplate();
  text = ReplacePlaceholderInt(1, text, ID_CLIENT);
  text = ReplacePlaceholderInt(2, text, LIC_ID);
  text = ReplacePlaceholder(3, text, hhnnss.left(2));
  text = ReplacePlaceholder(4, text, hhnnss.mid(3, 2));
  text = ReplacePlaceholderInt(5, text, At.date().dayOfYear());
  return text;
}

QByteArray TWebCLD::FormBody(const QString &q, const QString &d) {
  return QByteArrayLiteral("q=") + QUrl::toPercentEncoding(q) + QByteArrayLiteral("&d=") +
         QUrl::toPercentEncoding(d);
}

QString TWebCLD::Get_RC4KEY(const QString &KEY_IDENT) {
  const QDateTime now = Clock ? Clock() : QDateTime::currentDateTime();
  return DayKey(now.date().dayOfYear(), KEY_IDENT);
}

QString TWebCLD::Gen_Header(const PClientIdentity &L) {
  return Gen_Header(L.ID_CLIENT.toInt(), L.LIC_ID.toInt());
}

QString TWebCLD::Gen_Header(int ID_CLIENT, int LIC_ID) {
  const QDateTime now = Clock ? Clock() : QDateTime::currentDateTime();
  return RC4EncryptText(HeaderText(ID_CLIENT, LIC_ID, now), FInstall.AppKey);
}

bool TWebCLD::Check_Errors(const TJSON &JSON) {
  const QString result = Json::MemberText(JSON, QStringLiteral("result")).value_or(QString());
  const QString description =
      Json::MemberText(JSON, QStringLiteral("description")).value_or(QString());
  QString text;
  if (result == QLatin1String("500"))
    text = description + QStringLiteral("\r\r") +
           QStringLiteral("Проверьте сетевые настройки и соединение с сетью Интернет или "
                          "обратитесь к администраторам информационной системы.");
  else if (result == QLatin1String("408"))
    text = description + u'\r' +
           QStringLiteral("Проверьте установки текущего времени и параметры соединения с сетью "
                          "Интернет");
  else if (result == QLatin1String("403") || result == QLatin1String("401") ||
           result == QLatin1String("400"))
    text = description;
  else if (result == QLatin1String("423"))
    text = description + u'\r' + QStringLiteral("Обратитесь к локальному администратору системы");
  else if (result == QLatin1String("424"))
    text = description + u'\r' + QStringLiteral("Обратитесь к глобальным администраторам ");
  else
    return true;
  showError(text);
  return false;
}

// ---- small services ----

void TWebCLD::logt(const QString &text) const {
  if (PLogStrings *log = tLog ? tLog : AppLog())
    log->Addt(text);
}

void TWebCLD::logError(const QString &text) const {
  if (PLogStrings *log = tLog ? tLog : AppLog())
    log->Error(text);
}

bool TWebCLD::refuseWhenBusy() {
  if (!FBusy)
    return false;
  logt(QStringLiteral("Запрос к серверу отклонен: предыдущий запрос еще выполняется"));
  return true;
}

void TWebCLD::showWait(bool Wait_Win, const QString &text) {
  if (!Wait_Win || !FReporter)
    return;
  FWaitShown = true;
  FReporter->WaitStart(text);
}

void TWebCLD::closeWait() {
  if (FWaitShown && FReporter)
    FReporter->WaitStop();
  FWaitShown = false;
}

bool TWebCLD::viewerActive() const {
  return FReporter && FReporter->ViewerActive();
}

// Once the answer is in, the wait is over: the wait window would only hide the dialog, and
// the hourglass would stand over a window that asks to be clicked.
void TWebCLD::showError(const QString &text, TErrorBox box) {
  closeWait();
  if (!FReporter) {
    logt(text);
    return;
  }
  const bool cursor = WebCLDPrivate::hasGuiApp() && QGuiApplication::overrideCursor() != nullptr;
  if (cursor)
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  FReporter->ShowError(text, box);
  if (cursor)
    QGuiApplication::restoreOverrideCursor();
}

bool TWebCLD::answerIs200() const {
  return Json::MemberText(JSON, QStringLiteral("result")).value_or(QString()) ==
         QLatin1String("200");
}

void TWebCLD::freeAnswer() {
  JSON = TJSON();
  JSONArray = TJSON();
}

bool TWebCLD::decipherWithDayKey(const QString &data, QString &plain) const {
  return RC4DecryptTextRC(data, FDayKey, plain) == rOk;
}

bool TWebCLD::passesVisibility(int vis) const {
  const int client = FSession.Act_User.ID_CLIENT;
  const int operatorId = FInstall.WebApi.ForumOperatorID;
  return (operatorId >= 0 && client == operatorId) || vis < 1 || vis == client;
}

// ---- transport ----

QSslConfiguration TWebCLD::sslConfiguration(const QString &caFile) {
  if (FSslReady && caFile == FCAFile)
    return FSslConfiguration;
  bool ready = true;
  const QSslConfiguration conf = VerifyingTlsConfiguration(caFile, &ready);
  // Tried again with the next request: the file may yet appear.
  if (!ready)
    logt(QStringLiteral("Не прочитан файл сертификатов: ") + caFile);
  // A kept-alive connection goes on with the trust it was opened with: a changed setting only
  // takes effect on new connections.
  if (FSslBuilt)
    FRestClient->clearConnectionCache();
  FSslConfiguration = conf;
  FCAFile = caFile;
  FSslBuilt = true;
  FSslReady = ready;
  return conf;
}

bool TWebCLD::prepare(const PClientIdentity &L, const QString &Req, const QString &Obj, TForm Form,
                      int EncodeTyp, TPrepared &p, QString &failure) {
  const TWebApiSettings &w = FInstall.WebApi;
  if (w.BaseURL.isEmpty()) {
    failure = w.URLError.isEmpty() ? QStringLiteral("Settings :: не задан адрес веб-сервиса")
                                   : w.URLError;
    return false;
  }
  // The settings reader admits https only; a record filled some other way is held to it too.
  if (QUrl(w.BaseURL).scheme() != QLatin1String("https")) {
    failure = QStringLiteral("Settings :: адрес веб-сервиса должен начинаться с https://");
    return false;
  }
  p.url = w.BaseURL + Obj;
  p.timeoutMs =
      (w.TimeoutSeconds > 0 ? w.TimeoutSeconds : InstallSettings::DefaultTimeoutSeconds) * 1000;
  p.maxBytes = w.MaxAnswerBytes > 0 ? w.MaxAnswerBytes : TWebApiSettings().MaxAnswerBytes;
  p.caFile = w.CAFile;

  // One moment for the whole request: the header names it, and the day key taken from it
  // enciphers the request and opens the answer, even when midnight passes in between.
  const QDateTime now = Clock ? Clock() : QDateTime::currentDateTime();
  FDayKey = DayKey(now.date().dayOfYear(), L.KEY_IDENT);

  QString q;
  if (Form == TForm::D) {
    if (RC4EncryptTextRC(Req, L.KEY_SERVER_DAY, q) != rOk) {
      failure = QStringLiteral("Cipher :: не удалось зашифровать запрос ключом сервера");
      return false;
    }
  } else if (Form == TForm::C || EncodeTyp == 0 || EncodeTyp == 2) {
    if (RC4EncryptTextRC(Req, FDayKey, q) != rOk) {
      failure = QStringLiteral("Cipher :: не удалось зашифровать запрос ключом дня");
      return false;
    }
  } else {
    q = Req;
  }
  QString token;
  if (RC4EncryptTextRC(HeaderText(L.ID_CLIENT.toInt(), L.LIC_ID.toInt(), now), FInstall.AppKey,
                       token) != rOk) {
    failure = QStringLiteral("Cipher :: не удалось зашифровать заголовок запроса");
    return false;
  }
  PQ = token;
  p.body = FormBody(q, PQ);
  return true;
}

namespace {

constexpr int kMaxRedirects = 5;
// What Qt may hold of an answer ahead of the reader; the rest waits in the network.
constexpr qint64 kReadBuffer = 256 * 1024;

bool sameOrigin(const QUrl &a, const QUrl &b) {
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(a.scheme() == QLatin1String("https") ? 443 : 80) ==
             b.port(b.scheme() == QLatin1String("https") ? 443 : 80);
}

} // namespace

// One POST on its way. What the server sends is gathered whenever the event loop runs, so the
// caller may do other work between posting it and waiting for it.
class TWebCLD::TFlight : public QObject {
public:
  ~TFlight() override {
    if (!reply)
      return;
    reply->disconnect(this);
    if (!reply->isFinished())
      reply->abort();
    reply->deleteLater();
  }
  QPointer<QNetworkReply> reply;
  QByteArray received;
  bool tooBig = false;
  bool sent = false;
  qint64 maxBytes = 0;
  QEventLoop *loop = nullptr; // the loop waiting on the flight, if any
  bool quitOnSent = false;    // ... and whether it waits only for the request to go out

  // The answer is bigger than allowed: what came is dropped and the rest not taken.
  void refuse() {
    tooBig = true;
    received.clear();
    reply->abort();
    if (loop)
      loop->quit();
  }
};

struct TWebCLD::TPending {
  TPrepared p;
  QString failure; // the request could not be prepared ("class :: text")
  QSslConfiguration ssl;
  std::unique_ptr<TFlight> flight;
  QElapsedTimer posted;
};

TWebCLD::TTablePage::TTablePage() = default;
TWebCLD::TTablePage::~TTablePage() = default;

void TWebCLD::postTablePage(const PClientIdentity &L, TTablePage &Page) {
  TInputBlock block;
  if (viewerActive())
    FReporter->ShowRequest(JS);
  Page.Pending = startRequest(L, JS, WebCLDPrivate::kLocDBScript, TForm::C, 0);
  Page.DayKey = FDayKey;
}

bool TWebCLD::takeTablePage(TTablePage &Page) {
  TTransport t;
  {
    TInputBlock block;
    t = finishRequest(*Page.Pending);
  }
  Page.Pending.reset();
  // The answer is opened with its own request's key, whatever was asked since.
  FDayKey = Page.DayKey;
  return takeAnswer(t, TForm::C, 0, true);
}

// Posts the request and lets the event loop run until it has gone out (or the time ran out,
// or an answer came already): from then on the server works on it while the caller does not
// wait.
std::unique_ptr<TWebCLD::TFlight> TWebCLD::startOnce(const QUrl &url, const QByteArray &body,
                                                     int timeoutMs, qint64 maxBytes,
                                                     const QSslConfiguration &ssl) {
  QNetworkRequest request{url};
  request.setHeader(QNetworkRequest::ContentTypeHeader,
                    QByteArrayLiteral("application/x-www-form-urlencoded"));
  request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
  request.setRawHeader("Accept", "application/json, text/plain; q=0.9, text/html;q=0.8,");
  request.setRawHeader("Accept-Charset", "UTF-8, *;q=0.8");
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
  request.setSslConfiguration(ssl);

  auto f = std::make_unique<TFlight>();
  TFlight *flight = f.get();
  flight->maxBytes = maxBytes;
  auto *device = new TOnceBody(body);
  QNetworkReply *reply = FRestClient->post(request, device);
  device->setParent(reply);
  device->SetReply(reply);
  reply->setReadBufferSize(kReadBuffer);
  flight->reply = reply;

  connect(reply, &QNetworkReply::metaDataChanged, flight, [flight] {
    const QVariant length = flight->reply->header(QNetworkRequest::ContentLengthHeader);
    if (!flight->tooBig && length.isValid() && length.toLongLong() > flight->maxBytes)
      flight->refuse();
  });
  connect(reply, &QNetworkReply::readyRead, flight, [flight] {
    if (flight->tooBig)
      return;
    const QByteArray chunk = flight->reply->readAll();
    if (flight->received.size() + chunk.size() > flight->maxBytes)
      flight->refuse();
    else
      flight->received += chunk;
  });
  connect(reply, &QNetworkReply::requestSent, flight, [flight] {
    flight->sent = true;
    if (flight->loop && flight->quitOnSent)
      flight->loop->quit();
  });
  connect(reply, &QNetworkReply::finished, flight, [flight] {
    if (flight->loop)
      flight->loop->quit();
  });

  if (timeoutMs > 0 && !reply->isFinished()) {
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    flight->loop = &loop;
    flight->quitOnSent = true;
    timer.start(timeoutMs);
    loop.exec();
    flight->loop = nullptr;
    flight->quitOnSent = false;
    // The request is written to the connection; the events still queued hand it on to the
    // system (the TLS layer and the socket each write on the next pass).
    for (int pass = 0; pass < 3 && flight->sent && !reply->isFinished(); ++pass)
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
  return f;
}

// Waits at most timeoutMs for the flight's answer. Redirects are the caller's: next is set to
// the target of one.
void TWebCLD::finishOnce(TFlight &f, int timeoutMs, TTransport &t, QUrl &next) {
  QNetworkReply *reply = f.reply;
  const QUrl url = reply->url();
  QEventLoop loop;
  QTimer timer;
  timer.setSingleShot(true);
  bool timedOut = false;
  connect(&timer, &QTimer::timeout, &loop, [&] {
    timedOut = true;
    loop.quit();
  });
  f.loop = &loop;
  timer.start(std::max(timeoutMs, 0));
  if (!reply->isFinished() && !f.tooBig && timeoutMs > 0)
    loop.exec();
  else if (timeoutMs <= 0 && !reply->isFinished())
    timedOut = true;
  timer.stop();
  f.loop = nullptr;
  reply->disconnect(&f);

  if (f.tooBig) {
    t.errorClass = QStringLiteral("AnswerTooLarge");
    t.errorText = QStringLiteral("ответ сервера больше %1 байт, прием прерван").arg(f.maxBytes);
  } else if (!reply->isFinished()) {
    // The time ran out, or the application is quitting and ended every loop.
    reply->abort();
    t.errorClass = timedOut ? QStringLiteral("Timeout") : QStringLiteral("Aborted");
    t.errorText = timedOut ? QStringLiteral("нет ответа сервера за %1 с").arg(timeoutMs / 1000.0)
                           : QStringLiteral("ожидание ответа прервано");
  } else if (reply->error() != QNetworkReply::NoError) {
    const char *name =
        QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(reply->error());
    t.errorClass = name ? QString::fromLatin1(name) : QStringLiteral("NetworkError");
    t.errorText = reply->errorString();
  } else {
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QVariant target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
    if (status >= 300 && status <= 399 && target.isValid()) {
      next = url.resolved(target.toUrl());
    } else if (status < 200 || status > 299) {
      t.errorClass = QStringLiteral("HttpStatus");
      t.errorText = QString::number(status);
    } else {
      f.received += reply->readAll();
      if (f.received.size() > f.maxBytes) {
        t.errorClass = QStringLiteral("AnswerTooLarge");
        t.errorText = QStringLiteral("ответ сервера больше %1 байт, прием прерван").arg(f.maxBytes);
      } else {
        t.content = std::move(f.received);
        t.ok = true;
      }
    }
  }
}

std::unique_ptr<TWebCLD::TPending> TWebCLD::startRequest(const PClientIdentity &L,
                                                         const QString &Req, const QString &Obj,
                                                         TForm Form, int EncodeTyp) {
  auto pending = std::make_unique<TPending>();
  TPending &r = *pending;
  if (!prepare(L, Req, Obj, Form, EncodeTyp, r.p, r.failure))
    return pending;
  r.ssl = sslConfiguration(r.p.caFile);
  r.posted.start();
  r.flight = startOnce(QUrl(r.p.url), r.p.body, r.p.timeoutMs, r.p.maxBytes, r.ssl);
  return pending;
}

// A redirect is followed only within the same scheme, host and port: the request (and its
// header token, valid for minutes) never reaches another server. The time the request may take
// runs from here once it has gone out (a request posted ahead waits no less for having gone out
// early), and from its posting while it has not.
TWebCLD::TTransport TWebCLD::finishRequest(TPending &pending) {
  TTransport t;
  if (!pending.flight) {
    t.errorClass = pending.failure.section(QStringLiteral(" :: "), 0, 0);
    t.errorText = pending.failure.section(QStringLiteral(" :: "), 1);
    return t;
  }
  const TPrepared &p = pending.p;
  // A request still not out (no connection yet) has used part of its time already.
  const int spent = pending.flight->sent ? 0 : int(pending.posted.elapsed());
  QElapsedTimer clock;
  clock.start();
  std::unique_ptr<TFlight> flight = std::move(pending.flight);
  for (int hop = 0;; ++hop) {
    t = TTransport();
    QUrl next;
    const QUrl current = flight->reply->url();
    finishOnce(*flight, p.timeoutMs - spent - int(clock.elapsed()), t, next);
    if (next.isEmpty())
      return t;
    if (!sameOrigin(current, next)) {
      t.errorClass = QStringLiteral("Redirect");
      t.errorText = QStringLiteral("переадресация на другой сервер не выполняется: ") +
                    next.toString(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery);
      return t;
    }
    if (hop >= kMaxRedirects) {
      t.errorClass = QStringLiteral("Redirect");
      t.errorText = QStringLiteral("слишком много переадресаций");
      return t;
    }
    flight = startOnce(next, p.body, p.timeoutMs - spent - int(clock.elapsed()), p.maxBytes,
                       pending.ssl);
  }
}

TWebCLD::TTransport TWebCLD::prepareAndSend(const PClientIdentity &L, const QString &Req,
                                            const QString &Obj, TForm Form, int EncodeTyp) {
  return finishRequest(*startRequest(L, Req, Obj, Form, EncodeTyp));
}

void TWebCLD::reportNoAnswer(const TTransport &t) {
  logt(kNoAnswer);
  logt(t.errorClass + QStringLiteral(" :: ") + t.errorText);
  showError(kNoAnswer, TErrorBox::Message);
}

// ---- the forms ----

bool TWebCLD::execForm(const PClientIdentity &L, const QString &Req, const QString &Obj,
                       bool Wait_Win, const QString &Wait_Win_text, TForm Form, int EncodeTyp,
                       bool NeedData) {
  freeAnswer();
  TTransport t;
  {
    TInputBlock block;
    showWait(Wait_Win, Wait_Win_text);
    if (viewerActive())
      FReporter->ShowRequest(Req);
    t = prepareAndSend(L, Req, Obj, Form, EncodeTyp);
  }
  return takeAnswer(t, Form, EncodeTyp, NeedData);
}

bool TWebCLD::takeAnswer(const TTransport &t, TForm Form, int EncodeTyp, bool NeedData) {
  freeAnswer();
  QString content;
  if (t.ok) {
    content = QString::fromUtf8(t.content);
    if (viewerActive())
      FReporter->ShowAnswer(content);
  }

  if (!t.ok) {
    if (Form == TForm::C) {
      // Without it the log would not say why the forum could not be reached.
      logt(t.errorClass + QStringLiteral(" :: ") + t.errorText);
      showError(QStringLiteral("Ошибка выполнения запроса к серверу"));
      return false;
    }
    reportNoAnswer(t);
    return false;
  }

  TJSON answer;
  if (Json::ParseObject(content, answer) != Json::ParseResult::Ok) {
    if (Form == TForm::C) {
      logt(QStringLiteral("Ошибка обработки ответа сервера"));
      // A broken answer may echo anything: the log gets it as the viewer shows it.
      logt(MaskSecrets(content));
    } else {
      reportParseError();
    }
    return false;
  }
  JSON = std::move(answer);

  if (!Check_Errors(JSON)) {
    if (Form != TForm::C)
      logt(QStringLiteral("Ответ с ошибкой: ") +
           Json::MemberText(JSON, QStringLiteral("result")).value_or(QString()));
    return false;
  }

  // A data that does not open is a failure only where it would be read: with "200", for a
  // caller that reads it. Error answers carry no data, and some callers only look at "result".
  const bool strict = Form != TForm::C && NeedData && answerIs200();
  const QString dataText = Json::MemberText(JSON, QStringLiteral("data")).value_or(QString());
  QString plain = dataText;
  if (Form == TForm::A && EncodeTyp != 2 && !decipherWithDayKey(dataText, plain)) {
    logt(QStringLiteral("Не расшифрованы данные ответа сервера"));
    if (strict) {
      reportParseError();
      return false;
    }
    plain = kRC4DecryptError;
  }
  if (viewerActive())
    FReporter->ShowData(plain);
  TJSON array;
  if (Json::ParseArray(plain, array) == Json::ParseResult::Ok) {
    JSONArray = std::move(array);
  } else if (Form != TForm::C) {
    logt(QStringLiteral("Не разобран JSONArray"));
    if (strict) {
      reportParseError();
      return false;
    }
  }
  return true;
}

TOperationResult TWebCLD::execFormD(const PClientIdentity &L, const QString &aReq,
                                    const QString &aScript, TJSON &aJSONArray) {
  aJSONArray = TJSON();
  TTransport t;
  {
    TInputBlock block;
    t = prepareAndSend(L, aReq, aScript, TForm::D, 0);
  }
  if (!t.ok) {
    reportNoAnswer(t);
    return rNoAnswer;
  }
  TJSON answer;
  if (Json::ParseObject(QString::fromUtf8(t.content), answer) != Json::ParseResult::Ok) {
    reportParseError();
    return rServerError;
  }
  if (!Check_Errors(answer))
    return rServerError;
  TJSON array;
  if (Json::ParseArray(Json::MemberText(answer, QStringLiteral("data")).value_or(QString()),
                       array) == Json::ParseResult::Ok)
    aJSONArray = std::move(array);
  return Json::MemberText(answer, QStringLiteral("result")).value_or(QString()) ==
                 QLatin1String("200")
             ? rOk
             : rUndefine;
}

bool TWebCLD::Exec_Request(const PClientIdentity &L, const QString &Req, const QString &Obj,
                           bool Wait_Win, const QString &Wait_Win_text, TJSON *JSN, int EncodeTyp) {
  Q_UNUSED(JSN);
  if (refuseWhenBusy())
    return false;
  TBusyScope busy(*this, TBusyScope::Request);
  return execForm(L, Req, Obj, Wait_Win, Wait_Win_text, TForm::A, EncodeTyp, true);
}

bool TWebCLD::Exec_Request(const PClientIdentity &L, const QString &Req, const QString &Obj,
                           bool Wait_Win, const QString &Wait_Win_text, TJSON *JSN) {
  return Exec_Request(L, Req, Obj, Wait_Win, Wait_Win_text, JSN, 0);
}

bool TWebCLD::Exec_Request(const PClientIdentity &L, const QString &Req, const QString &Obj,
                           bool Wait_Win, const QString &Wait_Win_text, TJSON *JSN, bool flag) {
  Q_UNUSED(JSN);
  Q_UNUSED(flag);
  if (refuseWhenBusy())
    return false;
  TBusyScope busy(*this, TBusyScope::Request);
  return execForm(L, Req, Obj, Wait_Win, Wait_Win_text, TForm::C, 0, true);
}

TOperationResult TWebCLD::Exec_Request(const PClientIdentity &L, const QString &aReq,
                                       const QString &aScript, TJSON &aJSONArray) {
  if (refuseWhenBusy()) {
    aJSONArray = TJSON();
    return rCancel;
  }
  TBusyScope busy(*this, TBusyScope::Request);
  return execFormD(L, aReq, aScript, aJSONArray);
}

TOperationResult TWebCLD::Exec_Request(const QString &aReq, const QString &aScript,
                                       TJSON &aJSONArray) {
  if (!FSession.Act_Identity) {
    aJSONArray = TJSON();
    logt(kNoAnswer);
    logt(QStringLiteral("Settings :: нет идентификации клиента"));
    return rNoAnswer;
  }
  return Exec_Request(*FSession.Act_Identity, aReq, aScript, aJSONArray);
}

// ---- the action routines' common steps ----

void TWebCLD::beginAction(const QString &action) {
  JT = TJSON::object();
  Json::SetPair(JT, QStringLiteral("action"), action);
}

bool TWebCLD::sendAction(const PClientIdentity &L, const QString &Obj, bool Wait_Win,
                         const QString &Wait_Win_text, TForm Form, int EncodeTyp, bool NeedData) {
  JS = Json::Dump(JT);
  return execForm(L, JS, Obj, Wait_Win, Wait_Win_text, Form, EncodeTyp, NeedData);
}

bool TWebCLD::runAction(const PClientIdentity &L, const QString &Obj, bool Wait_Win,
                        const QString &Wait_Win_text, TForm Form, int EncodeTyp, bool NeedData,
                        const QString &errorText, TErrorBox box) {
  if (!sendAction(L, Obj, Wait_Win, Wait_Win_text, Form, EncodeTyp, NeedData))
    return false;
  if (!answerIs200()) {
    showError(errorText, box);
    return false;
  }
  return true;
}

void TWebCLD::reportParseError() {
  logt(kParseError);
  showError(kParseError);
}

void TWebCLD::emptyAfterParseError(TMemTable &table, const std::exception &e) {
  logt(kParseError);
  logt(exceptionLine(e));
  table.Close();
  table.Open();
}

// ---- component, template and privilege requests ----

bool TWebCLD::GetAppVer(const PClientIdentity &L, bool Wait_Win, PApp_Ver &App_Ver) {
  auto fail = [&App_Ver] {
    App_Ver.APP_ID = -1;
    App_Ver.MSG = kNoVersionInfo;
    return false;
  };
  if (refuseWhenBusy())
    return fail();
  TBusyScope busy(*this, TBusyScope::Action);
  beginAction(QStringLiteral("get_app_ver"));
  Json::SetPair(JT, QStringLiteral("APP_ID"), QString::number(App_Ver.APP_ID));
  if (!runAction(L, kLicenseScript, Wait_Win, QStringLiteral("Проверка версии приложений..."),
                 TForm::A, 2, true, kNoVersionInfo))
    return fail();
  const TJSON *first = !JSONArray.empty() ? &JSONArray.front() : nullptr;
  if (!first || !first->is_object()) {
    reportParseError();
    return fail();
  }
  // The file's place and address: a text that does not decipher must not become a file name.
  QString msg;
  QString url;
  if (!decipherWithDayKey(JsonToText(*first, QStringLiteral("MSG")), msg) ||
      !decipherWithDayKey(JsonToText(*first, QStringLiteral("URL")), url)) {
    logt(QStringLiteral("Не расшифрованы данные ответа сервера"));
    reportParseError();
    return fail();
  }
  App_Ver.APP_ID = JsonToInt(*first, QStringLiteral("APP_ID"));
  App_Ver.APP_NAME = JsonToText(*first, QStringLiteral("APP_NAME"));
  App_Ver.MAJOR_VER = JsonToInt(*first, QStringLiteral("MAJOR_VER"));
  App_Ver.MINOR_VER = JsonToInt(*first, QStringLiteral("MINOR_VER"));
  App_Ver.MICRO_VER = JsonToInt(*first, QStringLiteral("MICRO_VER"));
  App_Ver.STATUS = JsonToInt(*first, QStringLiteral("STATUS"));
  App_Ver.CRC = JsonToText(*first, QStringLiteral("CRC"));
  App_Ver.MSG = msg;
  const qsizetype semicolon = msg.indexOf(QLatin1Char(';'));
  App_Ver.FilePath = semicolon < 0 ? QString() : msg.left(semicolon);
  App_Ver.FileName = semicolon < 0 ? msg : msg.mid(semicolon + 1);
  App_Ver.URL = url;
  App_Ver.UPD_INF = JsonToText(*first, QStringLiteral("UPD_INF"));
  return true;
}

bool TWebCLD::GetAppList(const PClientIdentity &L, bool Wait_Win, PApp_List &App_List) {
  logt(QStringLiteral("Получение списка документов с сервера..."));
  if (refuseWhenBusy()) {
    logError(QStringLiteral("Ошибка выполнения запроса"));
    return false;
  }
  TBusyScope busy(*this, TBusyScope::Action);
  beginAction(QStringLiteral("get_doc_temlpates_list"));
  if (!sendAction(L, kLicenseScript, Wait_Win, QStringLiteral("Получение списка документов..."),
                  TForm::A, 0, true)) {
    logError(QStringLiteral("Ошибка выполнения запроса"));
    return false;
  }
  if (!answerIs200()) {
    const QString text = QStringLiteral("Ошибка получения списка документов...");
    showError(text);
    logError(text);
    return false;
  }
  for (const TJSON &element : JSONArray) {
    auto *ver = new PApp_Ver();
    ver->APP_ID = SafeStrToInt(Json::ValueText(element));
    App_List.Add(ver);
  }
  return true;
}

bool TWebCLD::GetPermissions(const PClientIdentity &L, bool Wait_Win, TMemTable &aMPerm) {
  if (refuseWhenBusy())
    return false;
  TBusyScope busy(*this, TBusyScope::Action);
  beginAction(QStringLiteral("get_permissions_list"));
  if (!runAction(L, kUsersScript, Wait_Win, QStringLiteral("Получение списка привилегий..."),
                 TForm::A, 0, true, QStringLiteral("Ошибка получения списка привилегий")))
    return false;
  aMPerm.Close();
  aMPerm.Open();
  try {
    TControlsDisabled detached(aMPerm);
    for (const TJSON &element : JSONArray) {
      aMPerm.Append();
      aMPerm.FieldByName(QStringLiteral("ID")).SetValue(JsonToText(element, QStringLiteral("ID")));
      aMPerm.FieldByName(QStringLiteral("TEXT"))
          .SetValue(JsonToText(element, QStringLiteral("TEXT")));
      aMPerm.FieldByName(QStringLiteral("PL")).SetValue(JsonToText(element, QStringLiteral("PL")));
      aMPerm.FieldByName(QStringLiteral("STATUS")).SetAsBoolean(false);
      aMPerm.Post();
    }
  } catch (const std::exception &e) {
    emptyAfterParseError(aMPerm, e);
    showError(kParseError);
    return false;
  }
  return true;
}

bool TWebCLD::SetPermissions(const PClientIdentity &L, const TUser &User, bool Wait_Win) {
  if (refuseWhenBusy())
    return false;
  TBusyScope busy(*this, TBusyScope::Action);
  beginAction(QStringLiteral("update_user_permissions"));
  Json::SetPair(JT, QStringLiteral("ID"), QString::number(User.ID));
  Json::SetPair(JT, QStringLiteral("PERM"), User.PERM_Str);
  return runAction(L, kUsersScript, Wait_Win,
                   QStringLiteral("Обновление привилегий пользователя..."), TForm::A, 0, false,
                   QStringLiteral("Ошибка обновления привилегий"));
}

// ---- forum requests ----

namespace {

// One element of a forum answer: a text enciphered with the day key holding the message
// object. False when it does not open.
bool openForumElement(const TJSON &element, const QString &dayKey, TJSON &message) {
  QString plain;
  return element.is_string() && RC4DecryptTextRC(Json::ValueText(element), dayKey, plain) == rOk &&
         Json::ParseObject(plain, message) == Json::ParseResult::Ok;
}

// The pairs every forum message is sent with, in the server's order: where it stands, its kind
// and text first; its visibility, icon, state and order last.
void setForumHeadPairs(TJSON &j, const TForumMsg &m) {
  Json::SetPair(j, QStringLiteral("Parent_ID"), QString::number(m.Parent_ID));
  Json::SetPair(j, QStringLiteral("Typ"), QString::number(m.Typ));
  Json::SetPair(j, QStringLiteral("Msg"), m.Msg);
}

void setForumTailPairs(TJSON &j, const TForumMsg &m) {
  Json::SetPair(j, QStringLiteral("Vis"), QString::number(m.Vis));
  Json::SetPair(j, QStringLiteral("ImgIndex"), QString::number(m.ImgIndex));
  Json::SetPair(j, QStringLiteral("Status"), QString::number(m.Status));
  Json::SetPair(j, QStringLiteral("SRT"), QString::number(m.SRT));
}

void setText(TMemTable &table, const char *column, const QString &value) {
  table.FieldByName(QString::fromLatin1(column)).SetValue(value);
}

} // namespace

int TWebCLD::GetForumList(const PClientIdentity &L, bool Wait_Win, TMemTable &mtFList) {
  if (refuseWhenBusy())
    return -1;
  TBusyScope busy(*this, TBusyScope::Action);
  TControlsDisabled detached(mtFList);
  mtFList.Close();
  mtFList.Open();
  beginAction(QStringLiteral("get_forum_list"));
  if (!runAction(L, kLicenseScript, Wait_Win, QStringLiteral("Загрузка списка тем..."), TForm::C, 0,
                 true, QStringLiteral("Ошибка получения списка тем")))
    return -1;
  int maxSRT = 0;
  try {
    // Form C takes data as it comes; a list that is not one would read as "no topics".
    if (!JSONArray.is_array())
      throw EParseError("Не разобран JSONArray");
    for (const TJSON &element : JSONArray) {
      TJSON m;
      QString msg;
      if (!openForumElement(element, FDayKey, m) ||
          !decipherWithDayKey(JsonToText(m, QStringLiteral("Msg")), msg))
        throw EParseError("Не расшифрован элемент ответа сервера");
      const int vis = SafeStrToInt(JsonToText(m, QStringLiteral("Vis")));
      const int srt = SafeStrToInt(JsonToText(m, QStringLiteral("SRT")));
      maxSRT = std::max(maxSRT, srt);
      if (!passesVisibility(vis))
        continue;
      mtFList.Append();
      for (const char *key :
           {"ID", "Parent_ID", "Typ", "User_ID", "Vis", "ImgIndex", "Status", "SRT"})
        setText(mtFList, key, JsonToText(m, QString::fromLatin1(key)));
      setText(mtFList, "Msg", msg);
      setText(mtFList, "User_Name",
              QStringLiteral("ID = ") + JsonToText(m, QStringLiteral("User_ID")));
      mtFList.FieldByName(QStringLiteral("Dat")).SetAsDateTime(TextFormat::now());
      mtFList.Post();
    }
  } catch (const std::exception &e) {
    emptyAfterParseError(mtFList, e);
    return -1;
  }
  return maxSRT;
}

int TWebCLD::GetForumMessage(const PClientIdentity &L, bool Wait_Win, QTextDocument &RE,
                             TMemTable &mtFList, int aTopic) {
  if (refuseWhenBusy())
    return -1;
  TBusyScope busy(*this, TBusyScope::Action);
  TControlsDisabled detached(mtFList);
  mtFList.Close();
  mtFList.Open();
  beginAction(QStringLiteral("get_forum_messages"));
  Json::SetPair(JT, QStringLiteral("Parent_ID"), QString::number(aTopic));
  if (!runAction(L, kLicenseScript, Wait_Win, QStringLiteral("Загрузка сообщений темы..."),
                 TForm::C, 0, true, QStringLiteral("Ошибка получения сообщений темы")))
    return -1;
  int maxSRT = 0;
  try {
    if (!JSONArray.is_array())
      throw EParseError("Не разобран JSONArray");
    for (const TJSON &element : JSONArray) {
      TJSON m;
      QString msg;
      QString msgDev;
      if (!openForumElement(element, FDayKey, m) ||
          !decipherWithDayKey(JsonToText(m, QStringLiteral("Msg")), msg) ||
          !decipherWithDayKey(JsonToText(m, QStringLiteral("Msg_Dev")), msgDev))
        throw EParseError("Не расшифрован элемент ответа сервера");
      const int vis = SafeStrToInt(JsonToText(m, QStringLiteral("Vis")));
      const int srt = SafeStrToInt(JsonToText(m, QStringLiteral("SRT")));
      maxSRT = std::max(maxSRT, srt);
      if (!passesVisibility(vis))
        continue;
      const QString userName = JsonToText(m, QStringLiteral("User_FIO"));
      const QString devFIO = JsonToText(m, QStringLiteral("Dev_FIO"));
      const TDateTime dat = YMDHMSToDateTime(JsonToText(m, QStringLiteral("Dat")));
      const QString devDatText = JsonToText(m, QStringLiteral("Dev_Dat"));
      mtFList.Append();
      for (const char *key :
           {"ID", "Parent_ID", "Typ", "User_ID", "Dev_ID", "Vis", "ImgIndex", "Status", "SRT"})
        setText(mtFList, key, JsonToText(m, QString::fromLatin1(key)));
      setText(mtFList, "Msg", msg);
      setText(mtFList, "Msg_Dev", msgDev);
      setText(mtFList, "User_Name", userName);
      setText(mtFList, "Dev_FIO", devFIO);
      mtFList.FieldByName(QStringLiteral("Dat")).SetAsDateTime(dat);
      TDateTime devDat = 0;
      if (!devDatText.isEmpty()) {
        devDat = YMDHMSToDateTime(devDatText);
        mtFList.FieldByName(QStringLiteral("Dev_Dat")).SetAsDateTime(devDat);
      }
      setText(
          mtFList, "rtfMsg",
          renderMessage(
              RE, QStringLiteral("[") + dateTimeShown(dat) + QStringLiteral("] ") + userName, msg));
      if (!msgDev.isEmpty())
        setText(mtFList, "rtfMsg_Dev",
                renderMessage(
                    RE, QStringLiteral("[") + dateTimeShown(devDat) + QStringLiteral("] ") + devFIO,
                    msgDev));
      mtFList.Post();
    }
  } catch (const std::exception &e) {
    emptyAfterParseError(mtFList, e);
    return -1;
  }
  return maxSRT;
}

bool TWebCLD::forumWrite(const PClientIdentity &L, bool Wait_Win, const QString &action,
                         const QString &Wait_Win_text, const QString &errorText,
                         const std::function<void()> &addPairs) {
  if (refuseWhenBusy())
    return false;
  TBusyScope busy(*this, TBusyScope::Action);
  beginAction(action);
  addPairs();
  return runAction(L, kLicenseScript, Wait_Win, Wait_Win_text, TForm::A, 0, false, errorText,
                   TErrorBox::Message);
}

bool TWebCLD::ForumSendMsg(const PClientIdentity &L, bool Wait_Win, const TForumMsg &Messg) {
  return forumWrite(L, Wait_Win, QStringLiteral("add_message"),
                    QStringLiteral("Отправка сообщения..."),
                    QStringLiteral("Ошибка отправки сообщения"), [&] {
                      setForumHeadPairs(JT, Messg);
                      Json::SetPair(JT, QStringLiteral("User_ID"), QString::number(Messg.User_ID));
                      Json::SetPair(JT, QStringLiteral("Dat"), DateTimeToYMDHMS(TextFormat::now()));
                      setForumTailPairs(JT, Messg);
                    });
}

bool TWebCLD::ForumUpdateMsg(const PClientIdentity &L, bool Wait_Win, const TForumMsg &Messg) {
  return forumWrite(L, Wait_Win, QStringLiteral("update_message"),
                    QStringLiteral("Обновление сообщения..."),
                    QStringLiteral("Ошибка обновления сообщения"), [&] {
                      Json::SetPair(JT, QStringLiteral("ID"), QString::number(Messg.ID));
                      setForumHeadPairs(JT, Messg);
                      Json::SetPair(JT, QStringLiteral("Msg_Dev"), Messg.Msg_Dev);
                      Json::SetPair(JT, QStringLiteral("User_ID"), QString::number(Messg.User_ID));
                      Json::SetPair(JT, QStringLiteral("Dat"), dateTimeSent(Messg.Dat));
                      Json::SetPair(JT, QStringLiteral("Dev_ID"), QString::number(Messg.Dev_ID));
                      Json::SetPair(JT, QStringLiteral("Dev_Dat"), dateTimeSent(Messg.Dev_Dat));
                      setForumTailPairs(JT, Messg);
                    });
}

bool TWebCLD::ForumDeleteMsg(const PClientIdentity &L, bool Wait_Win, const TForumMsg &Messg) {
  return forumWrite(L, Wait_Win, QStringLiteral("delete_message"),
                    QStringLiteral("Удаление сообщения..."),
                    QStringLiteral("Ошибка удаления сообщения"),
                    [&] { Json::SetPair(JT, QStringLiteral("ID"), QString::number(Messg.ID)); });
}
