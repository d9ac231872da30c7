#pragma once
// What identifies the computer the program runs on: its network address, that interface's
// hardware address and the id of the root file system (standing in for a volume serial number).
//
// The network interface is the first one that is up, is no loopback and carries an IPv4
// address that is no loopback either; on Debian the host name resolves to 127.0.1.1, so the host
// name cannot give the address.
//
// The root file system's id is statvfs("/").f_fsid folded to 32 bits (the two 32-bit halves
// exclusive-or'ed). It needs no privileges, no block device and no udev, so it is there in
// containers too; ext4 and btrfs derive it from the file system's UUID, so it stays the same
// across boots. A file system that reports no id (0) gives none.
//
// The program asks the process-wide instance (MachineIdentity()); tests install fixed values
// with SetMachineIdentity. A host name from an address is the look-up of the core utilities
// (IPAddrToHostName), not this interface's.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

// The interface that identifies the computer: its IPv4 address in dotted form and its hardware
// address as bytes (empty when the interface has none).
struct TMachineInterface {
  QString IPv4;
  QByteArray MAC;
};

class IMachineIdentity {
public:
  virtual ~IMachineIdentity() = default;
  // nullopt when no interface qualifies.
  virtual std::optional<TMachineInterface> Interface() const = 0;
  // nullopt when the root file system's id cannot be read.
  virtual std::optional<quint32> RootVolumeId() const = 0;
};

// The one the program uses: the real one unless a test installed another.
const IMachineIdentity &MachineIdentity();
// Installs Identity as the process-wide instance; null puts the real one back.
void SetMachineIdentity(std::unique_ptr<IMachineIdentity> Identity);

// Values given in advance, for tests and demonstrations.
class TFixedMachineIdentity : public IMachineIdentity {
public:
  TFixedMachineIdentity(std::optional<TMachineInterface> AInterface,
                        std::optional<quint32> AVolumeId)
      : m_interface(std::move(AInterface)), m_volumeId(AVolumeId) {}
  std::optional<TMachineInterface> Interface() const override { return m_interface; }
  std::optional<quint32> RootVolumeId() const override { return m_volumeId; }

private:
  std::optional<TMachineInterface> m_interface;
  std::optional<quint32> m_volumeId;
};

namespace MachineIdentityText {
// The first six bytes as two-digit upper-case hex joined by "-" ("00-1A-2B-3C-4D-5E"); empty
// when there are fewer than six.
QString MAC(const QByteArray &Bytes);
// Four upper-case hex digits of the high word, "-", four of the low word ("1A2B-3C4D").
QString VolumeId(quint32 Id);
} // namespace MachineIdentityText
