"""The kit commands that the Linux kit and the Windows kit (under Wine) must answer alike.

Each row runs in a fresh copy of the same work folder, once per kit, from inside it, so that
every path on the command line is relative and the same on both. The folder and every input
in it have names beyond ASCII (and the folder a space), so every row also checks that such
names reach the commands whole. The runner compares the exit code, stdout, stderr, the bytes
of every file the row names in `outputs`, and what the folder holds afterwards.

Adding a command is adding rows: `Case(name, args, exit, outputs=[...])`. The inputs are
below (INPUTS); a row that needs a file they lack adds it to INPUTS.
"""

from dataclasses import dataclass, field

WORK_FOLDER = "工作区 Ünï"

# What every work folder starts with: name -> where it comes from. "source:" is a path in the
# source tree, "env:" a file the build names through the environment; a name ending in "/"
# is a folder copied whole.
INPUTS = {
    "皮肤/": "source:skin",  # the shipped skin, with its build files and art/ beside it
    "皮肤.zip": "env:MC_SKIN_PACKAGE",  # the same skin as the build packs it
    "坏皮肤/": "source:tests/fixtures/kit/check-skin",  # a skin with faults of every kind
    "设置.xml": "source:res/settings.xml",
    "小设置.xml": "source:tests/fixtures/kit/settings-small.xml",
    "坏设置.xml": "source:tests/fixtures/settings/unclosed.xml",
    "图标.ico": "source:res/microclient.ico",
    "启动器.exe": "env:MC_LAUNCHER_UNSTAMPED",  # as linked: no trailer
    "已盖章.exe": "env:MC_LAUNCHER",  # stamped by the build
    "只读.exe": "env:MC_LAUNCHER_UNSTAMPED",  # made read-only (READ_ONLY_INPUTS)
    "另一皮肤/": "source:tests/fixtures/brand/skin",  # another client's skin, for brand
    "另一设置.xml": "source:tests/fixtures/brand/settings-harrowgate.xml",
    "另一图标.png": "source:tests/fixtures/brand/quarters.png",
}
# Inputs whose mode lets nobody write them; Wine shows such a file with its read-only
# attribute set.
READ_ONLY_INPUTS = ["只读.exe"]

LONG_ADDRESS = "https://example.com/" + "长" * 90


@dataclass
class Case:
    name: str
    args: list
    exit: int  # what both kits must exit with
    outputs: list = field(default_factory=list)  # files whose bytes must be the same
    # Set where the words are the platform's own (a read-only file is read-only by its mode on
    # Linux, by its attribute on Windows): stderr must then hold this text on both, nothing
    # more is compared of it.
    stderr_says: str = None


SKIN = ["--skin", "皮肤"]
GAME = ["playGameWindow.xml", *SKIN]

CASES = [
    # settings
    Case("settings", ["settings", "设置.xml"], 0),
    Case("settings a document the reader rejects", ["settings", "坏设置.xml"], 1),
    Case("settings a missing file", ["settings", "缺失.xml"], 2),
    Case("settings a folder", ["settings", "皮肤"], 2),
    Case("settings without a file", ["settings"], 2),
    # skin check
    Case("skin check a folder", ["skin", "check", "皮肤"], 0),
    Case("skin check a package", ["skin", "check", "皮肤.zip"], 0),
    Case("skin check a skin with faults", ["skin", "check", "坏皮肤"], 1),
    Case("skin check one layout", ["skin", "check", "皮肤/login.xml"], 0),
    Case("skin check one layout with faults", ["skin", "check", "坏皮肤/login.xml"], 1),
    Case("skin check no skin package", ["skin", "check", "设置.xml"], 1),
    Case("skin check a missing folder", ["skin", "check", "缺失"], 2),
    # skin pack
    Case("skin pack", ["skin", "pack", "皮肤", "-o", "新皮肤.zip"], 0, outputs=["新皮肤.zip"]),
    Case("skin pack into the folder it packs", ["skin", "pack", "皮肤", "-o", "皮肤/包.zip"], 0,
         outputs=["皮肤/包.zip"]),
    Case("skin pack over an existing package", ["skin", "pack", "坏皮肤", "-o", "皮肤.zip"], 0,
         outputs=["皮肤.zip"]),
    Case("skin pack a missing folder", ["skin", "pack", "缺失", "-o", "新.zip"], 2),
    Case("skin pack over a folder", ["skin", "pack", "皮肤", "-o", "坏皮肤"], 2),
    Case("skin pack over a read-only file", ["skin", "pack", "皮肤", "-o", "只读.exe"], 2,
         outputs=["只读.exe"], stderr_says="read-only"),
    Case("skin pack with an empty output", ["skin", "pack", "皮肤", "-o", ""], 2),
    # skin layout
    Case("skin layout", ["skin", "layout", *GAME, "--size", "1286x768"], 0),
    Case("skin layout from a package", ["skin", "layout", "login.xml", "--skin", "皮肤.zip", "--size", "1080x623"], 0),
    Case("skin layout one that cannot be built", ["skin", "layout", "坏皮肤/nocontrol.xml", "--size", "10x10"], 1),
    Case("skin layout a size that is no size", ["skin", "layout", *GAME, "--size", "12x"], 2),
    # skin render
    Case("skin render a hot button", ["skin", "render", *GAME, "--size", "1286x768", "--hot", "closebtn", "-o", "热.png"],
         0, outputs=["热.png"]),
    Case("skin render a pushed button", ["skin", "render", "playGameWindow.xml", "--skin", "皮肤.zip", "--size",
                                         "1286x768", "--pushed", "refreshbtn", "-o", "按下.png"], 0, outputs=["按下.png"]),
    Case("skin render a layout file", ["skin", "render", "坏皮肤/login.xml", "--size", "300x200", "-o", "布局.png"], 0,
         outputs=["布局.png"]),
    Case("skin render a label as a button", ["skin", "render", *GAME, "--size", "1286x768", "--hot", "titelLabel",
                                             "-o", "不.png"], 2, outputs=["不.png"]),
    Case("skin render an empty client area", ["skin", "render", *GAME, "--size", "0x10", "-o", "不.png"], 2),
    # skin preview
    Case("skin preview login", ["skin", "preview", "login", *SKIN, "--settings", "设置.xml", "-o", "登录.png"], 0,
         outputs=["登录.png"]),
    Case("skin preview login, other settings", ["skin", "preview", "login", "--skin", "皮肤.zip", "--settings",
                                                 "小设置.xml", "-o", "小.png"], 0, outputs=["小.png"]),
    Case("skin preview game", ["skin", "preview", "game", *SKIN, "--icon", "图标.ico", "--title",
                               "我的游戏 — Ünïcode", "--size", "800x600", "-o", "游戏.png"], 0, outputs=["游戏.png"]),
    Case("skin preview game with settings", ["skin", "preview", "game", *SKIN, "--icon", "图标.ico", "--settings",
                                             "设置.xml", "-o", "不.png"], 2, outputs=["不.png"]),
    Case("skin preview login, rejected settings", ["skin", "preview", "login", *SKIN, "--settings", "坏设置.xml",
                                                   "-o", "不.png"], 1, outputs=["不.png"]),
    # skin hittest
    Case("skin hittest the left edge", ["skin", "hittest", *GAME, "--size", "637x523", "3", "200"], 0),
    Case("skin hittest the caption", ["skin", "hittest", *GAME, "--size", "637x523", "300", "10"], 0),
    Case("skin hittest outside", ["skin", "hittest", *GAME, "--size", "637x523", "--", "-1", "5"], 0),
    Case("skin hittest a number that is not decimal", ["skin", "hittest", *GAME, "--size", "637x523", "0x10", "5"], 2),
    # trailer
    Case("trailer show unstamped", ["trailer", "show", "启动器.exe"], 0),
    Case("trailer show stamped", ["trailer", "show", "已盖章.exe"], 0),
    Case("trailer show no executable", ["trailer", "show", "设置.xml"], 2),
    Case("trailer stamp to another file", ["trailer", "stamp", "启动器.exe", "--login", "https://游戏.example/登录",
                                           "--service", "https://游戏.example/", "-o", "新启动器.exe"], 0,
         outputs=["新启动器.exe", "启动器.exe"]),
    Case("trailer stamp in place", ["trailer", "stamp", "已盖章.exe", "--login", "https://a.example/login",
                                    "--service", "https://a.example/"], 0, outputs=["已盖章.exe"]),
    Case("trailer stamp an empty address", ["trailer", "stamp", "启动器.exe", "--login", "", "--service",
                                            "https://a.example/"], 1, outputs=["启动器.exe"]),
    Case("trailer stamp an address with a bar", ["trailer", "stamp", "启动器.exe", "--login", "https://a|b",
                                                 "--service", "https://a.example/"], 1),
    Case("trailer stamp a text too long", ["trailer", "stamp", "启动器.exe", "--login", LONG_ADDRESS, "--service",
                                           LONG_ADDRESS], 1),
    Case("trailer stamp no executable", ["trailer", "stamp", "设置.xml", "--login", "https://a/", "--service",
                                         "https://b/"], 2, outputs=["设置.xml"]),
    Case("trailer stamp over a folder", ["trailer", "stamp", "启动器.exe", "--login", "https://a/", "--service",
                                         "https://b/", "-o", "皮肤"], 2),
    Case("trailer stamp a read-only file", ["trailer", "stamp", "只读.exe", "--login", "https://a/", "--service",
                                            "https://b/"], 2, outputs=["只读.exe"], stderr_says="read-only"),
    Case("trailer clear", ["trailer", "clear", "已盖章.exe"], 0, outputs=["已盖章.exe"]),
    Case("trailer clear without a trailer", ["trailer", "clear", "启动器.exe"], 0, outputs=["启动器.exe"]),
    # inspect and brand
    Case("inspect unstamped", ["inspect", "启动器.exe"], 0),
    Case("inspect stamped, extracted", ["inspect", "已盖章.exe", "--extract", "取出"], 0,
         outputs=["取出/settings.xml", "取出/icon.ico", "取出/skin.zip"]),
    Case("inspect no executable", ["inspect", "设置.xml"], 2),
    Case("brand every part", ["brand", "启动器.exe", "-o", "品牌.exe", "--settings", "另一设置.xml", "--skin",
                              "另一皮肤", "--icon", "另一图标.png", "--login", "https://游戏.example/登录",
                              "--service", "https://游戏.example/"], 0, outputs=["品牌.exe", "启动器.exe"]),
    Case("brand in place with a package", ["brand", "已盖章.exe", "-o", "已盖章.exe", "--skin", "皮肤.zip"], 0,
         outputs=["已盖章.exe"]),
    Case("brand settings the launcher would reject", ["brand", "启动器.exe", "-o", "品牌.exe", "--settings",
                                                      "坏设置.xml"], 1, outputs=["启动器.exe"]),
    Case("brand a skin with faults", ["brand", "启动器.exe", "-o", "品牌.exe", "--skin", "坏皮肤"], 1,
         outputs=["启动器.exe"]),
    Case("brand no executable", ["brand", "设置.xml", "-o", "品牌.exe", "--icon", "图标.ico"], 2),
    # the command line
    Case("help", ["--help"], 0),
    Case("help of a group", ["skin", "--help"], 0),
    Case("help of a command", ["trailer", "stamp", "--help"], 0),
    Case("no command", [], 2),
    Case("an unknown command", ["frobnicate"], 2),
    Case("an unknown option", ["skin", "check", "--bogus", "皮肤"], 2),
]
