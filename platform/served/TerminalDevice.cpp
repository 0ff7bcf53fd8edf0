// An existing terminal over the POSIX calls. The simulator's claim on the device is an flock
// (MarkServed): it ends with the process however the process ends, and unlike the terminal's
// exclusive mode it is never left set on the device for others to trip over.

#include "platform/served/TerminalDevice.h"

#include "platform/serial/ComPortClaim.h"
#include "platform/serial/ComPortNames.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

// How a refusal names the simulator that serves `path` under a COM name it claims, if one does.
QString ClaimingSimulator(const QString &path)
{
    const QString wanted = QFileInfo(path).canonicalFilePath();
    for (const QString &link : ComPortLinks()) {
        const std::optional<int> port = ComPortNumber(link);
        const std::optional<TComPortClaimHolder> holder = port ? LiveComPortClaim(*port) : std::nullopt;
        if (holder && QFileInfo(holder->Device).canonicalFilePath() == wanted)
            return QStringLiteral(" (process %1, which COM%2 reaches)").arg(QString::number(holder->ProcessId), QString::number(*port));
    }
    return {};
}

// The master side of a pseudo-terminal has a slave to name; any other terminal has none.
bool IsPseudoTerminalMaster(int descriptor)
{
    char slave[128];
    return ::ptsname_r(descriptor, slave, sizeof slave) == 0;
}

} // namespace

TTerminalDevice::TTerminalDevice(const QString &path) : FPath(path)
{
    Open();
}

TTerminalDevice::~TTerminalDevice()
{
    Hangup();
}

bool TTerminalDevice::Open()
{
    const QByteArray name = QFile::encodeName(FPath);
    struct stat status {};
    if (::stat(name.constData(), &status) != 0)
        return errno == ENOENT ? Refuse(QStringLiteral("%1 does not exist").arg(FPath)) : Fail(FPath);
    if (!S_ISCHR(status.st_mode))
        return Refuse(QStringLiteral("%1 is not a terminal or serial device; name the far end of your line "
                                     "(socat's second terminal, an emulator's /dev/pts/N, an adapter's /dev/ttyUSBN)")
                          .arg(FPath));
    if (IsControllingTerminalInUse(FPath))
        return Refuse(QStringLiteral("%1 is the terminal of a running program (a shell or a terminal window); the "
                                     "simulator would take its keystrokes for frames, so it is not served")
                          .arg(FPath));
    const int descriptor = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0 && errno == EACCES)
        return Refuse(QStringLiteral("%1: this user may not open the device; %2").arg(FPath, DevicePermissionAdvice(FPath)));
    if (descriptor < 0 && errno == EBUSY)
        return Refuse(QStringLiteral("%1 is busy: another program holds it; close that program and try again").arg(FPath));
    if (descriptor < 0)
        return Fail(FPath);
    if (!Serve(descriptor))
        return false;
    // Opening the multiplexer (/dev/ptmx) makes a new pseudo-terminal whose slave nobody is told.
    if (IsPseudoTerminalMaster(descriptor))
        return Refuse(QStringLiteral("%1 makes a new pseudo-terminal each time it is opened, and no program would "
                                     "know its name to reach the module; leave --device out and use --com N, "
                                     "so that COMN reaches the simulator's own pseudo-terminal")
                          .arg(FPath));
    if (!MarkServed(descriptor))
        return Refuse(QStringLiteral("%1 is served by another simulator already%2, and two would each take half the "
                                     "frames; reach the module through that one or stop it first, or use --com N "
                                     "instead of --device for a line of this simulator's own")
                          .arg(FPath, ClaimingSimulator(FPath)));
    if (!::isatty(descriptor))
        return Refuse(QStringLiteral("%1 is not a terminal or serial device").arg(FPath));
    return Configure(descriptor);
}

// Whatever waited on the line from before is no frame of this session: it is dropped.
bool TTerminalDevice::Configure(int descriptor)
{
    termios settings {};
    if (::tcgetattr(descriptor, &settings) != 0)
        return Fail(FPath);
    const termios earlier = settings;
    ::cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
    settings.c_iflag &= ~(IXON | IXOFF | IXANY);
    ::cfsetispeed(&settings, B19200);
    ::cfsetospeed(&settings, B19200);
    if (::tcsetattr(descriptor, TCSANOW, &settings) != 0)
        return Fail(FPath);
    FSavedSettings = std::make_unique<termios>(earlier);
    ::tcflush(descriptor, TCIOFLUSH);
    return true;
}

void TTerminalDevice::Restore()
{
    if (IsOpen() && FSavedSettings)
        ::tcsetattr(Served(), TCSANOW, FSavedSettings.get());
}

void TTerminalDevice::Hangup()
{
    Restore();
    TTerminalLine::Hangup();
}
