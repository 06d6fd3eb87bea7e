"""The installed programs, from a build folder.

install BUILD: `cmake --install` into a prefix with a blank in it, and under DESTDIR: exactly
    the package's files, the activation file naming the installed server, and a private bus
    whose service folder is the prefix's starting that server (no display variables) on a
    client's CreateObject; the server ends after the object's release.
deb BUILD VERSION: `cpack -G DEB` into a scratch folder: the file name, exactly the package's
    files, the fields (shlibdeps ran, the session bus, Recommends), the activation file, and
    the desktop files valid where desktop-file-validate is installed.
Needs python3-dbus; dpkg-deb for deb."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import dbus

ICON_SIZES = (16, 32, 48, 64, 128, 256)
EXPECTED = sorted(
    ["bin/metrovik", "bin/trelonsrv",
     "share/applications/metrovik.desktop", "share/applications/trelonsrv.desktop",
     "share/dbus-1/services/TrelonSrv.Server.service",
     "share/metrovik/one_shablon_fix.xltx", "share/metrovik/one_shablon_fix_noIPT.xltx"] +
    [f"share/icons/hicolor/{s}x{s}/apps/{p}.png" for s in ICON_SIZES
     for p in ("metrovik", "trelonsrv")])
SERVICE = "share/dbus-1/services/TrelonSrv.Server.service"
DEADLINE = 30  # seconds for anything that waits


def files_under(root):
    found = []
    for folder, _, names in os.walk(root):
        found += [os.path.relpath(os.path.join(folder, n), root) for n in names]
    return sorted(found)


def exec_line(service_file):
    with open(service_file, encoding="utf-8") as f:
        lines = [l.strip() for l in f if l.startswith("Exec=")]
    assert len(lines) == 1, lines
    return lines[0][len("Exec="):]


def validate_desktop_files(root):
    if not shutil.which("desktop-file-validate"):
        print("desktop-file-validate not installed: desktop files not validated")
        return
    folder = os.path.join(root, "share/applications")
    for name in os.listdir(folder):
        subprocess.run(["desktop-file-validate", os.path.join(folder, name)], check=True)


def cmake_install(build, prefix, destdir=None):
    env = dict(os.environ)
    if destdir:
        env["DESTDIR"] = destdir
    # A plain install, as a user types it: the simulators stay out without being told.
    subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                   check=True, env=env, stdout=subprocess.DEVNULL)


def start_bus(tmp, service_dir):
    """A private session bus activating from service_dir, in an environment without any
    display, and with the server's settings and logs kept in tmp."""
    conf = os.path.join(tmp, "bus.conf")
    with open(conf, "w", encoding="utf-8") as f:
        f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"'
                ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">'
                f"<busconfig><type>session</type><listen>unix:dir={tmp}</listen>"
                f"<servicedir>{service_dir}</servicedir>"
                '<policy context="default"><allow send_destination="*" eavesdrop="true"/>'
                '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>')
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    env.update(XDG_CONFIG_HOME=os.path.join(tmp, "config"),
               XDG_STATE_HOME=os.path.join(tmp, "state"))
    # The activated server inherits the daemon's output: a file, not the test's pipe.
    with open(os.path.join(tmp, "bus.log"), "w", encoding="utf-8") as log:
        daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + conf, "--nofork",
                                   "--print-address"], stdout=subprocess.PIPE, stderr=log,
                                  env=env, text=True)
    return daemon, daemon.stdout.readline().strip()


def wait_until(pred, what):
    end = time.monotonic() + DEADLINE
    while not pred():
        assert time.monotonic() < end, what
        time.sleep(0.05)


def check_activation(tmp, prefix):
    daemon, address = start_bus(tmp, os.path.join(prefix, "share/dbus-1/services"))
    pid = None
    try:
        bus = dbus.bus.BusConnection(address)
        factory = bus.get_object("TrelonSrv.Server", "/TrelonSrv")
        path = factory.CreateObject("TrelonSrv.MBComMaster", dbus_interface="TrelonSrv.Factory",
                                    timeout=DEADLINE)
        pid = int(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus")
                  .GetConnectionUnixProcessID("TrelonSrv.Server",
                                              dbus_interface="org.freedesktop.DBus"))
        exe = os.readlink(f"/proc/{pid}/exe")
        assert exe == os.path.join(prefix, "bin/trelonsrv"), exe
        bus.get_object("TrelonSrv.Server", path).Release(dbus_interface="TrelonSrv.Object")
        wait_until(lambda: not os.path.exists(f"/proc/{pid}/exe"),
                   "the activated server did not end after the last release")
        pid = None
    finally:
        if pid:
            os.kill(pid, 9)
        daemon.kill()
        daemon.wait()


def run_install(build):
    with tempfile.TemporaryDirectory(prefix="trelon_install_") as tmp:
        prefix = os.path.join(tmp, "pre fix")
        cmake_install(build, prefix)
        assert files_under(prefix) == EXPECTED, files_under(prefix)
        program = os.path.join(prefix, "bin/trelonsrv")
        assert exec_line(os.path.join(prefix, SERVICE)) == f'"{program}" --activated'
        validate_desktop_files(prefix)
        check_activation(tmp, prefix)

        stage = os.path.join(tmp, "stage")
        cmake_install(build, "/opt/trelon", destdir=stage)
        assert files_under(os.path.join(stage, "opt/trelon")) == EXPECTED
        assert exec_line(os.path.join(stage, "opt/trelon", SERVICE)) == \
            "/opt/trelon/bin/trelonsrv --activated"


def deb_field(deb, name):
    return subprocess.run(["dpkg-deb", "-f", deb, name], check=True, capture_output=True,
                          text=True).stdout.strip()


def run_deb(build, version):
    arch = subprocess.run(["dpkg", "--print-architecture"], check=True, capture_output=True,
                          text=True).stdout.strip()
    with tempfile.TemporaryDirectory(prefix="trelon_deb_") as tmp:
        subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"),
                        "-G", "DEB", "-B", tmp], check=True, cwd=build, stdout=subprocess.DEVNULL)
        debs = [n for n in os.listdir(tmp) if n.endswith(".deb")]
        assert debs == [f"trelon_{version}_{arch}.deb"], debs
        deb = os.path.join(tmp, debs[0])

        listing = subprocess.run(["dpkg-deb", "-c", deb], check=True, capture_output=True,
                                 text=True).stdout.splitlines()
        files = sorted(l.split()[-1].removeprefix("./usr/") for l in listing
                       if not l.startswith("d"))
        assert files == EXPECTED, files

        assert deb_field(deb, "Package") == "trelon"
        assert deb_field(deb, "Version") == version
        assert deb_field(deb, "Maintainer")
        depends = deb_field(deb, "Depends")
        assert "default-dbus-session-bus | dbus-session-bus" in depends, depends
        for library in ("libc6", "libqt6widgets6", "libqt6dbus6"):  # found by dpkg-shlibdeps
            assert library in depends, depends
        assert deb_field(deb, "Recommends") == "qt6-wayland"

        root = os.path.join(tmp, "root")
        subprocess.run(["dpkg-deb", "-x", deb, root], check=True)
        assert exec_line(os.path.join(root, "usr", SERVICE)) == "/usr/bin/trelonsrv --activated"
        validate_desktop_files(os.path.join(root, "usr"))


def main():
    mode, build = sys.argv[1], os.path.abspath(sys.argv[2])
    if mode == "install":
        run_install(build)
    else:
        run_deb(build, sys.argv[3])
    print("ok")


if __name__ == "__main__":
    main()
