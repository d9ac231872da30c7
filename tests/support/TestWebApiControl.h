#pragma once
// The control side of our web API server (tools/webapi-server), as every test that changes the
// server's state or tells it to fail uses it: plain HTTP on loopback at TESVAR_TEST_WEBAPI_CONTROL
// (written into webapi.env by scripts/webapi-start.sh).

#include "JsonFacade.h"

#include <QByteArray>
#include <QEventLoop>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

namespace WebApiTest {

// The record of the given id in a state collection; null when there is none.
inline const TJSON *FindRecord(const TJSON &collection, const QString &id) {
  if (!collection.is_array())
    return nullptr;
  for (const TJSON &r : collection)
    if (Json::MemberText(r, QStringLiteral("ID")).value_or(QString()) == id)
      return &r;
  return nullptr;
}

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
  // A fault as the request tests set one from a table row: none for an empty mode; "drop" for
  // every try (a client that retries must not get through); any other mode once, with the
  // server's error text "Сбой сервера".
  bool FailWith(const QString &action, const QString &mode, const QString &result = QString()) {
    if (mode.isEmpty())
      return true;
    if (mode == QLatin1String("drop"))
      return Fault(action, mode, {}, {}, 0, false);
    return Fault(action, mode, result, QStringLiteral("Сбой сервера"));
  }

  // ---- the server's state ----
  TJSON State(const QString &collection) {
    return Request("GET", QStringLiteral("state/") + collection);
  }
  // The server's record of a collection by id; null when it has none.
  TJSON Record(const QString &collection, const QString &id) {
    const TJSON all = State(collection);
    const TJSON *r = FindRecord(all, id);
    return r ? *r : TJSON();
  }
  // Replaces a collection until the next reset; false when the server refuses it.
  bool SetState(const QString &collection, const TJSON &records) {
    return ok(Request("POST", QStringLiteral("state/") + collection, records));
  }
  // Replaces one pair of one record until the next reset; false when there is no such record
  // or the server refuses the collection.
  bool SetPair(const QString &collection, const QString &id, const QString &key,
               const QString &value) {
    TJSON all = State(collection);
    if (!all.is_array())
      return false;
    bool found = false;
    for (TJSON &r : all)
      if (Json::MemberText(r, QStringLiteral("ID")).value_or(QString()) == id) {
        Json::SetPair(r, key, value);
        found = true;
      }
    return found && SetState(collection, all);
  }

  // ---- the server's request log (requests deciphered), oldest first ----
  TJSON Requests() { return Request("GET", QStringLiteral("requests")); }
  // The action of every request logged.
  QStringList Actions() {
    QStringList out;
    const TJSON log = Requests();
    if (log.is_array())
      for (const TJSON &e : log)
        out << Json::MemberText(e, QStringLiteral("action")).value_or(QString());
    return out;
  }
  // The log entries of one action.
  QList<TJSON> Logged(const QString &action) {
    QList<TJSON> out;
    const TJSON log = Requests();
    if (log.is_array())
      for (const TJSON &e : log)
        if (Json::MemberText(e, QStringLiteral("action")).value_or(QString()) == action)
          out << e;
    return out;
  }
  // The last log entry of one action; null when there is none.
  TJSON LastLogged(const QString &action) {
    const QList<TJSON> all = Logged(action);
    return all.isEmpty() ? TJSON() : all.last();
  }
  // The request bodies of one action.
  QList<TJSON> RequestsOf(const QString &action) {
    QList<TJSON> out;
    for (const TJSON &e : Logged(action))
      out << RequestOf(e);
    return out;
  }
  int Sent(const QString &action) { return int(Logged(action).size()); }
  // The request body of a log entry; null when it has none.
  static TJSON RequestOf(const TJSON &entry) {
    const TJSON *r = Json::Member(entry, QStringLiteral("request"));
    return r ? *r : TJSON();
  }

private:
  static bool ok(const TJSON &answer) {
    const TJSON *v = Json::Member(answer, QStringLiteral("ok"));
    return v && v->is_boolean() && v->get<bool>();
  }
  QString m_base;
  QNetworkAccessManager m_nam;
};

} // namespace WebApiTest
