#!/usr/bin/python3
"""Input and screenshots on the GNOME test desktop, for tests and benchmarks.

Holds one remote-desktop session of the compositor (with the screen cast that
absolute pointer motion needs) for as long as it runs, and serves it on the
session bus as org.brindlewick.TestDesktop at /org/brindlewick/TestDesktop:

  Ready()                      leaves the overview (Escape), waits until it is gone and
                               until no notification banner shows (the shell's notice
                               to root), and puts the pointer in the middle of the screen
  Keys(au keysyms)             presses the keys in order, releases them in reverse
  Key(u keysym, b pressed)     one key down or up
  MoveTo(d x, d y)             the pointer to a point of the screen
  Button(u button, b pressed)  a button down or up (0x110 left, 0x111 right)
  Click(u button)              down and up
  KeysTimed(au keysyms) -> (tt)
                               as Keys; the moments (CLOCK_MONOTONIC, ns) just before
                               the last key went down and once the compositor took it
  ClickTimed(u button) -> (tt)
                               as Click; the moments just before the button went up
                               (where a menu's entry takes the click) and once the
                               compositor took it
  ScreenCastNode() -> u        the PipeWire node of the screen cast (the whole monitor),
                               for a program that watches the compositor's frames
  Screenshot(s path) -> b      the whole screen, as a PNG, without the pointer
  OverviewActive() -> b

The shell lets only a few bus names take screenshots: the driver owns
org.gnome.Screenshot for that.
"""
import os
import sys
import tempfile
import time

import gi

gi.require_version("GdkPixbuf", "2.0")
from gi.repository import GdkPixbuf, Gio, GLib  # noqa: E402

BUS_NAME = "org.brindlewick.TestDesktop"
PATH = "/org/brindlewick/TestDesktop"
XML = """
<node><interface name="org.brindlewick.TestDesktop">
  <method name="Ready"/>
  <method name="Keys"><arg type="au" direction="in"/></method>
  <method name="Key"><arg type="u" direction="in"/><arg type="b" direction="in"/></method>
  <method name="MoveTo"><arg type="d" direction="in"/><arg type="d" direction="in"/></method>
  <method name="Button"><arg type="u" direction="in"/><arg type="b" direction="in"/></method>
  <method name="Click"><arg type="u" direction="in"/></method>
  <method name="KeysTimed"><arg type="au" direction="in"/><arg type="t" direction="out"/>
    <arg type="t" direction="out"/></method>
  <method name="ClickTimed"><arg type="u" direction="in"/><arg type="t" direction="out"/>
    <arg type="t" direction="out"/></method>
  <method name="ScreenCastNode"><arg type="u" direction="out"/></method>
  <method name="Screenshot"><arg type="s" direction="in"/><arg type="b" direction="out"/></method>
  <method name="OverviewActive"><arg type="b" direction="out"/></method>
</interface></node>
"""
ESCAPE = 0xFF1B


class Driver:
    def __init__(self, bus):
        self.bus = bus
        rd = self.proxy("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                        "org.gnome.Mutter.RemoteDesktop")
        session_path = rd.call_sync("CreateSession", None, 0, 10000, None).unpack()[0]
        self.session = self.proxy("org.gnome.Mutter.RemoteDesktop", session_path,
                                  "org.gnome.Mutter.RemoteDesktop.Session")
        session_id = self.session.get_cached_property("SessionId").unpack()
        sc = self.proxy("org.gnome.Mutter.ScreenCast", "/org/gnome/Mutter/ScreenCast",
                        "org.gnome.Mutter.ScreenCast")
        cast_path = sc.call_sync("CreateSession",
                                 GLib.Variant("(a{sv})", ({"remote-desktop-session-id": GLib.Variant("s", session_id)},)),
                                 0, 10000, None).unpack()[0]
        cast = self.proxy("org.gnome.Mutter.ScreenCast", cast_path, "org.gnome.Mutter.ScreenCast.Session")
        self.stream = cast.call_sync("RecordMonitor", GLib.Variant("(sa{sv})", ("", {})),
                                     0, 10000, None).unpack()[0]
        # The stream's PipeWire node is announced once the session starts.
        self.node = None
        self.stream_proxy = self.proxy("org.gnome.Mutter.ScreenCast", self.stream,
                                       "org.gnome.Mutter.ScreenCast.Stream")
        self.stream_proxy.connect("g-signal", self.on_stream_signal)
        self.session.call_sync("Start", None, 0, 10000, None)
        size = [int(n) for n in os.environ.get("BW_GNOME_SIZE", "1600x1000").split("x")]
        self.width, self.height = size
        self.screenshot = self.proxy("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
                                     "org.gnome.Shell.Screenshot")
        self.shell = self.proxy("org.gnome.Shell", "/org/gnome/Shell", "org.freedesktop.DBus.Properties")

    def proxy(self, name, path, interface):
        return Gio.DBusProxy.new_sync(self.bus, 0, None, name, path, interface, None)

    def on_stream_signal(self, proxy, sender, name, params):
        if name == "PipeWireStreamAdded":
            self.node = params.unpack()[0]

    def screen_cast_node(self):
        deadline = time.monotonic() + 10
        while self.node is None:
            if time.monotonic() > deadline:
                raise RuntimeError("the screen cast has no PipeWire node")
            GLib.MainContext.default().iteration(True)
        return self.node

    def keys(self, keysyms):
        """Presses in order, releases in reverse; the moments just before the last
        press was sent and once the compositor answered it (CLOCK_MONOTONIC, ns)."""
        sent = taken = 0
        for index, keysym in enumerate(keysyms):
            if index == len(keysyms) - 1:
                sent = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
            self.key(keysym, True)
            if index == len(keysyms) - 1:
                taken = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        for keysym in reversed(keysyms):
            self.key(keysym, False)
        return sent, taken

    def click_timed(self, button):
        """Down and up; the moments just before the release was sent and once the
        compositor answered it (CLOCK_MONOTONIC, ns)."""
        self.button(button, True)
        sent = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
        self.button(button, False)
        return sent, time.clock_gettime_ns(time.CLOCK_MONOTONIC)

    def key(self, keysym, pressed):
        self.session.call_sync("NotifyKeyboardKeysym", GLib.Variant("(ub)", (keysym, pressed)), 0, 5000, None)

    def move_to(self, x, y):
        self.session.call_sync("NotifyPointerMotionAbsolute", GLib.Variant("(sdd)", (self.stream, x, y)),
                               0, 5000, None)

    def button(self, button, pressed):
        self.session.call_sync("NotifyPointerButton", GLib.Variant("(ib)", (button, pressed)), 0, 5000, None)

    def overview_active(self):
        reply = self.shell.call_sync("Get", GLib.Variant("(ss)", ("org.gnome.Shell", "OverviewActive")),
                                     0, 5000, None)
        return reply.unpack()[0]

    def ready(self):
        deadline = time.monotonic() + 15
        while self.overview_active():
            if time.monotonic() > deadline:
                raise RuntimeError("the overview stays open")
            self.key(ESCAPE, True)
            self.key(ESCAPE, False)
            pause = time.monotonic() + 1
            while self.overview_active() and time.monotonic() < pause:
                time.sleep(0.05)
        self.wait_for_no_banner(deadline + 30)
        # The first motion after the session starts may be dropped while the
        # screen cast sets up: a harmless one goes first.
        self.move_to(self.width / 2, self.height / 2)
        time.sleep(0.2)
        self.move_to(self.width / 2 + 1, self.height / 2)

    def wait_for_no_banner(self, deadline):
        """Banners show below the top bar in the middle: that strip is one colour without them.
        A banner stays while the user is idle, so the pointer keeps moving meanwhile."""
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "screen.png")
            step = 0
            while True:
                step += 1
                self.move_to(self.width / 2 + step % 2, self.height / 2)
                if self.take_screenshot(path):
                    image = GdkPixbuf.Pixbuf.new_from_file(path)
                    top, bottom = 40, min(150, image.get_height())
                    left, right = image.get_width() // 3, image.get_width() * 2 // 3
                    pixels = image.get_pixels()
                    stride, channels = image.get_rowstride(), image.get_n_channels()
                    colours = set()
                    for y in range(top, bottom, 4):
                        for x in range(left, right, 8):
                            at = y * stride + x * channels
                            colours.add(bytes(pixels[at:at + 3]))
                    if len(colours) == 1:
                        return
                if time.monotonic() > deadline:
                    kept = os.path.join(os.environ.get("BW_GNOME_RUN", folder), "banner.png")
                    os.replace(path, kept)
                    raise RuntimeError("a notification banner stays on the screen: " + kept)
                time.sleep(0.3)

    def take_screenshot(self, path):
        ok, _ = self.screenshot.call_sync("Screenshot", GLib.Variant("(bbs)", (False, False, path)),
                                         0, 15000, None).unpack()
        return ok

    def handle(self, conn, sender, path, interface, method, params, invocation):
        try:
            args = params.unpack()
            result = None
            if method == "Ready":
                self.ready()
            elif method == "Keys":
                self.keys(args[0])
            elif method == "KeysTimed":
                result = GLib.Variant("(tt)", self.keys(args[0]))
            elif method == "ClickTimed":
                result = GLib.Variant("(tt)", self.click_timed(args[0]))
            elif method == "ScreenCastNode":
                result = GLib.Variant("(u)", (self.screen_cast_node(),))
            elif method == "Key":
                self.key(*args)
            elif method == "MoveTo":
                self.move_to(*args)
            elif method == "Button":
                self.button(*args)
            elif method == "Click":
                self.button(args[0], True)
                self.button(args[0], False)
            elif method == "Screenshot":
                result = GLib.Variant("(b)", (self.take_screenshot(args[0]),))
            elif method == "OverviewActive":
                result = GLib.Variant("(b)", (self.overview_active(),))
            invocation.return_value(result)
        except Exception as error:  # reported to the caller as a D-Bus error
            invocation.return_dbus_error("org.brindlewick.TestDesktop.Error", str(error))


def main():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    # Taken before the shell is asked for screenshots: it checks the caller's names.
    reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                          "RequestName", GLib.Variant("(su)", ("org.gnome.Screenshot", 4)),
                          None, 0, 5000, None)
    if reply.unpack()[0] not in (1, 4):
        sys.exit("gnome-driver: could not own org.gnome.Screenshot")
    driver = Driver(bus)
    node = Gio.DBusNodeInfo.new_for_xml(XML)
    bus.register_object(PATH, node.interfaces[0], driver.handle, None, None)
    bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                  "RequestName", GLib.Variant("(su)", (BUS_NAME, 4)), None, 0, 5000, None)
    print("gnome-driver: ready", flush=True)
    GLib.MainLoop().run()


if __name__ == "__main__":
    main()
