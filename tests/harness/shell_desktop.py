"""The desktop the session's programs run on: Wine's virtual desktop named `shell`, 1920 x 1080,
with its own taskbar at the bottom, chosen in the prefix's registry before the desktop
process starts.

On a bare X screen (no window manager) Wine keeps a "maximized" window at its old size, leaves
a minimized one on the screen and reports sizes after a restore that the screen does not
show. Inside this desktop Wine places the windows itself, as Windows does: maximized is the
work area (the screen less the taskbar), minimized leaves the screen, a restore gives back
the recorded size and place; the tray icons live in the taskbar's Shell_TrayWnd. A desktop
named `Default` would show its taskbar only with the first tray icon, so that the first
maximize covered the taskbar; `shell` has it from the start. It is chosen in the registry
and not on the command line (`explorer /desktop=NAME,WxH prog.exe`), which would start the
harness's own probes in another desktop.

Every window of the session lies inside the desktop's one X window, so X sees the desktop's
own background, never the root window: the background is a colour that the pixel checks
know (screen_pixels.DESKTOP_COLOUR), and that no skin uses.
"""

SIZE = (1920, 1080)
# The taskbar of Wine's shell desktop: one row at the bottom, the rest is the work area.
WORK_AREA = (0, 0, 1920, 1060)
TASKBAR_CLASS = "Shell_TrayWnd"
BACKGROUND = (0x3C, 0xB0, 0x71)

NAME = "shell"
EXPLORER_KEY = r"HKCU\Software\Wine\Explorer"
DESKTOPS_KEY = r"HKCU\Software\Wine\Explorer\Desktops"
COLOURS_KEY = r"HKCU\Control Panel\Colors"


def registry_values():
    """(key, value name, data) of each value that makes the session's desktop this one."""
    return (
        (EXPLORER_KEY, "Desktop", NAME),
        (DESKTOPS_KEY, NAME, f"{SIZE[0]}x{SIZE[1]}"),
        (COLOURS_KEY, "Background", " ".join(str(part) for part in BACKGROUND)),
    )


def reg_add_commands():
    """The `wine reg add` command lines that write them; reg is a console program, so none
    of them starts the desktop before its values are in."""
    return [["wine", "reg", "add", key, "/v", name, "/d", data, "/f"] for key, name, data in registry_values()]
