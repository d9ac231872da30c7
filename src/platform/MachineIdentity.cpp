/*
 * Reads the machine's network interface and root volume id from Qt and statvfs, and formats both
 * as text. MachineIdentity() returns the instance held in installed(), or a built-in Linux one
 * while that slot is empty. Nothing is cached, so each query of the Linux one reads the system
 * again.
 */
#include "MachineIdentity.h"

#include <QHostAddress>
#include <QNetworkInterface>

#include <sys/statvfs.h>

namespace {

class TLinuxMachineIdentity : public IMachineIdentity {
public:
  std::optional<TMachineInterface> Interface() const override {
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &nic : all) {
      const auto flags = nic.flags();
      if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
        continue;
      const auto entries = nic.addressEntries();
      for (const QNetworkAddressEntry &entry : entries) {
        const QHostAddress ip = entry.ip();
        if (ip.protocol() != QAbstractSocket::IPv4Protocol || ip.isLoopback())
          continue;
        // Qt gives "00:1A:2B:3C:4D:5E", and empty text for an interface without one.
        QString hex = nic.hardwareAddress();
        // fromHex turns empty text into an empty array, so an interface without a hardware address
        // still qualifies, and MAC() then gives an empty string.
        hex.remove(QLatin1Char(':'));
        return TMachineInterface{ip.toString(), QByteArray::fromHex(hex.toLatin1())};
      }
    }
    return std::nullopt;
  }

  std::optional<quint32> RootVolumeId() const override {
    struct statvfs info {};
    if (statvfs("/", &info) != 0)
      return std::nullopt;
    const auto fsid = static_cast<quint64>(info.f_fsid);
    // For example, 0x1A2B3C4D00000001 folds to 0x1A2B3C4D ^ 0x00000001 = 0x1A2B3C4C. Two equal
    // halves cancel to 0 and count as no id.
    const auto folded = static_cast<quint32>(fsid ^ (fsid >> 32));
    if (folded == 0)
      return std::nullopt;
    return folded;
  }
};

// The function-local static is built on first use, so callers don't depend on initialization
// order.
std::unique_ptr<IMachineIdentity> &installed() {
  static std::unique_ptr<IMachineIdentity> identity;
  return identity;
}

} // namespace

const IMachineIdentity &MachineIdentity() {
  static const TLinuxMachineIdentity real;
  if (const auto &current = installed())
    return *current;
  return real;
}

void SetMachineIdentity(std::unique_ptr<IMachineIdentity> Identity) {
  // The assignment destroys the previously installed instance, so references to it from
  // MachineIdentity() must no longer be in use.
  installed() = std::move(Identity);
}

namespace MachineIdentityText {

QString MAC(const QByteArray &Bytes) {
  // first(6) requires at least six bytes; those beyond the sixth are dropped.
  if (Bytes.size() < 6)
    return {};
  return QString::fromLatin1(Bytes.first(6).toHex('-').toUpper());
}

QString VolumeId(quint32 Id) {
  // Zero padding keeps the width fixed: 0x001A002B gives "001A-002B".
  return QStringLiteral("%1-%2")
      .arg(Id >> 16, 4, 16, QLatin1Char('0'))
      .arg(Id & 0xFFFFu, 4, 16, QLatin1Char('0'))
      .toUpper();
}

} // namespace MachineIdentityText
