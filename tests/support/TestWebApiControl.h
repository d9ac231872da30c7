#pragma once
// The control side of our web API server (tools/webapi-server), as every test that changes the
// server's state or tells it to fail uses it: plain HTTP on loopback at TESVAR_TEST_WEBAPI_CONTROL
// (written into webapi.env by scripts/webapi-start.sh).

#include "JsonFacade.h"

#include <QByteArray>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QTimer>
#include <QUrl>

namespace WebApiTest {

// The server's control side (plain HTTP on loopback).
class TControl {
public:
  explicit TControl(const QString &base) : m_base(base) {}

  // The answer body; an empty document when the request failed.
  TJSON Request(const QByteArray &verb, const QString &path, const TJSON &body = TJSON::object()) {
    QNetworkRequest request{QUrl(m_base + path)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    const QByteArray data = verb == "GET" ? QByteArray() : Json::Dump(body).toUtf8();
    QNetworkReply *reply = m_nam.sendCustomRequest(request, verb, data);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
      loop.exec();
    TJSON out;
    if (reply->isFinished() && reply->error() == QNetworkReply::NoError)
      Json::Parse(QString::fromUtf8(reply->readAll()), out);
    else
      reply->abort();
    reply->deleteLater();
    return out;
  }
  bool Reset() { return ok(Request("POST", QStringLiteral("reset"))); }
  bool Clear() { return ok(Request("POST", QStringLiteral("clear"))); }
  bool SetClock(const QString &now) {
    TJSON body = TJSON::object();
    Json::SetPair(body, QStringLiteral("now"), now);
    return ok(Request("POST", QStringLiteral("clock"), body));
  }
  // Any fault object (see the server's README).
  bool AddFault(const TJSON &fault) { return ok(Request("POST", QStringLiteral("fault"), fault)); }
  // mode "result", "badjson", "garble", "delay", "drop", "hang", "actdrop".
  bool Fault(const QString &action, const QString &mode, const QString &result = QString(),
             const QString &description = QString(), int delayMs = 0, bool once = true,
             const QString &script = QString()) {
    TJSON f = TJSON::object();
    Json::SetPair(f, QStringLiteral("action"), action);
    Json::SetPair(f, QStringLiteral("mode"), mode);
    if (!result.isEmpty())
      Json::SetPair(f, QStringLiteral("result"), result);
    if (!description.isEmpty())
      Json::SetPair(f, QStringLiteral("description"), description);
    if (delayMs > 0)
      f["delay_ms"] = delayMs;
    f["once"] = once;
    if (!script.isEmpty())
      Json::SetPair(f, QStringLiteral("script"), script);
    return ok(Request("POST", QStringLiteral("fault"), f));
  }
  TJSON State(const QString &collection) {
    return Request("GET", QStringLiteral("state/") + collection);
  }
  TJSON Requests() { return Request("GET", QStringLiteral("requests")); }

private:
  static bool ok(const TJSON &answer) {
    const TJSON *v = Json::Member(answer, QStringLiteral("ok"));
    return v && v->is_boolean() && v->get<bool>();
  }
  QString m_base;
  QNetworkAccessManager m_nam;
};

} // namespace WebApiTest
