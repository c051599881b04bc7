#!/usr/bin/env python3
"""Checks that the #include lines of the programs and libraries follow the floors of the tree.

    check-includes.py COMPILE_COMMANDS [SOURCE_DIR]

COMPILE_COMMANDS is a build folder's compile_commands.json; SOURCE_DIR (by default the tree this script
lies in) is the tree whose files are checked. Each include is resolved as the compiler resolves it, with
the include folders of the file that is compiled, and followed into the headers it reaches. An include
that reaches a file of the tree against the table below is printed and the check fails; so does a file
of the tree that no line of the table holds. The headers generated from forms (ui_*.h) count as
written by the file that includes them. The system's interfaces that the platform layer keeps (X11,
V4L2, udev, hidapi, FFmpeg, D-Bus...) may be included only in platform/ and outside/, neither directly
nor through a header of theirs. tests/ and bench/ are aside: they may include anything.
"""

import fnmatch
import json
import os
import re
import shlex
import sys

# The floors. A file belongs to the longest folder on the left that holds it; it may include the files
# of its own folder and of the folders named on its line. A folder named on a line brings in what its
# own line allows too, so each line names only the floors just below; a sub-folder or a header named on
# a line brings in only itself.
RULES = """
platform                    :
outside/libJournix          : platform
outside/libPushwire         : platform/media/ffmpeglibrary.h     # FFmpeg's loader
                              outside/libJournix/logratelimit.h     # the log's rate limit
outside/libTelegate         : outside/libJournix/logratelimit.h     # the log's rate limit
                              outside/libJournix/logsource.h        # whose the lines are
outside/libVantoQRCode      :
outside/libVantoHQCapture   : libQorvLiveCapture
outside/libPlugmux          : platform libDeskpad/deskpadintf.h      # the panel's interface, read only
libQorvLiveCapture          : platform outside/libPushwire/include   # the live publisher's interface
                              outside/libJournix/logratelimit.h     # the log's rate limit
libVantoUpdater             : libQorvLiveCapture
libDrawletUI                : platform
libLumideskWidgets          :                                    # Qt only, below both programs
libDeskpad                  : platform libLumideskWidgets        # nothing of the main program
Lumidesk/exif               :
Lumidesk/keystone           :                                    # a module of its own, loaded on use
Lumidesk/common             : platform outside/libJournix libVantoUpdater libLumideskWidgets
Lumidesk/analytics          : Lumidesk/common
Lumidesk/dialogs            : Lumidesk/analytics outside/libVantoQRCode
Lumidesk/camerasettings     : Lumidesk/dialogs
Lumidesk/camerawindow       : Lumidesk/camerasettings Lumidesk/exif outside/libVantoHQCapture
                              Lumidesk/keystone/keystonesearch.h   # the module's interface, read only
Lumidesk/toolbar            : Lumidesk/camerawindow outside/libTelegate
DrawletApp                  : libDrawletUI outside/libPlugmux outside/libJournix/logratelimit.h
                              outside/libJournix/levelprefix.h      # the levels of its lines
                              outside/libJournix/loglimits.h        # the bounds of its log
"""

# The system's interfaces behind the platform layer, as an include spells them (shell patterns): these
# headers lie outside the tree, mostly where the compiler looks without being told, so the spelling is
# what there is to go by. Only the folders of PLATFORM may include them, so that each concern is written
# once, behind an interface named for what the programs need; a header of those folders that brings one
# in is theirs alone too.
PLATFORM_ONLY = """
X11/*  xcb/*  QX11Info  QtX11Extras  QtX11Extras/*  qx11info_x11.h       # X11, Qt's window-system handles
qpa/*  QtGui/qpa/*  QtPlatformHeaders/*
linux/*  libv4l*.h  sys/ioctl.h                                          # the kernel's V4L2, UVC, USB...
libudev.h
hidapi.h  hidapi/*
libav*/*  libsw*/*  libpostproc/*                                       # FFmpeg
dbus/*  QtDBus  QtDBus/*  QDBus*
pulse/*
"""
PLATFORM = ("platform", "outside")

ASIDE = ("tests", "bench")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def parse_rules(text):
    rules = {}
    folder = None
    for line in text.strip().splitlines():
        line = line.partition("#")[0]
        if ":" in line:
            folder, _, targets = line.partition(":")
            folder = folder.strip()
            rules[folder] = targets.split()
        else:
            rules[folder] += line.split()
    return rules


def allowed_targets(rules):
    """Every folder's own targets with those its folders bring in, as path prefixes."""
    closed = {}

    def close(folder, seen):
        if folder in closed:
            return closed[folder]
        if folder in seen:
            sys.exit("check-includes: the table goes round in a circle through " + folder)
        targets = {folder}
        for target in rules[folder]:
            targets.add(target)
            if target in rules:
                targets |= close(target, seen | {folder})
        closed[folder] = targets
        return targets

    for folder in rules:
        close(folder, set())
    return closed


def within(path, prefix):
    return path == prefix or path.startswith(prefix + "/")


def parse_patterns(text):
    return [pattern for line in text.strip().splitlines() for pattern in line.partition("#")[0].split()]


def spelled(quote, name):
    return f"{quote}{name}{'>' if quote == '<' else quote}"


class Checker:
    def __init__(self, source_dir, build_dir, rules):
        self.source_dir = os.path.realpath(source_dir)
        self.build_dir = os.path.realpath(build_dir)
        self.rules = rules
        self.allowed = allowed_targets(rules)
        self.platform_only = parse_patterns(PLATFORM_ONLY)
        self.reach = {}
        self.lines = {}
        self.visited = set()
        self.findings = set()
        self.checked = 0

    def relative(self, path):
        """The path within the tree, or None for a file outside it, in the build folder or aside."""
        path = os.path.realpath(path)
        if within(path, self.build_dir) or not within(path, self.source_dir):
            return None
        relative = os.path.relpath(path, self.source_dir)
        if relative.split("/")[0] in ASIDE:
            return None
        return relative

    def folder_of(self, relative):
        holders = [folder for folder in self.rules if within(relative, folder)]
        return max(holders, key=len) if holders else None

    def includes(self, path):
        if path not in self.lines:
            with open(path, encoding="utf-8", errors="replace") as source:
                self.lines[path] = [(number, match.group(1), match.group(2))
                                    for number, line in enumerate(source, 1)
                                    for match in [INCLUDE.match(line)] if match]
        return self.lines[path]

    def resolve(self, path, quote, name, folders):
        quoted, angled = folders
        search = ([os.path.dirname(path), *quoted] if quote == '"' else []) + list(angled)
        for folder in search:
            candidate = os.path.join(folder, name)
            if os.path.isfile(candidate):
                return candidate
        return None

    def generated_form(self, path):
        return within(os.path.realpath(path), self.build_dir) and os.path.basename(path).startswith("ui_")

    def check_file(self, path, folders, includer=None):
        relative = self.relative(path)
        key = (path, folders, None if relative else includer)
        if key in self.visited:
            return
        self.visited.add(key)
        if relative is not None:
            folder = self.folder_of(relative)
            where = relative
            if folder is None:
                self.findings.add(f"{relative}: no line of the table holds this file")
                return
        elif includer is not None and self.generated_form(path):
            # A form's generated header includes what the form names, on behalf of the file beside it.
            folder = self.folder_of(includer)
            where = f"{includer} through {os.path.basename(path)}"
        else:
            return
        for number, quote, name in self.includes(path):
            target = self.resolve(path, quote, name, folders)
            target_relative = self.relative(target) if target else None
            if target_relative is None and self.is_platform_only(name):
                self.checked += 1
                if not self.is_platform(folder):
                    self.findings.add(f"{where}:{number}: {spelled(quote, name)} is the platform's: "
                                      f"{folder} may not include it")
                continue
            if target is None:
                continue
            self.checked += 1
            if target_relative is not None and not any(within(target_relative, allowed)
                                                       for allowed in self.allowed[folder]):
                target_folder = self.folder_of(target_relative) or target_relative
                self.findings.add(f"{where}:{number}: {spelled(quote, name)} is "
                                  f"{target_relative}: {folder} may not include {target_folder}")
            elif target_relative is not None and not self.is_platform(folder):
                self.check_reach(f"{where}:{number}: {spelled(quote, name)}", folder, target, folders)
            self.check_file(target, folders, relative)

    def is_platform_only(self, name):
        return any(fnmatch.fnmatchcase(name, pattern) for pattern in self.platform_only)

    def is_platform(self, folder):
        return any(within(folder, platform) for platform in PLATFORM)

    def check_reach(self, include, folder, target, folders):
        """Reports a header of the platform's folders that brings one of its interfaces to another folder."""
        target_folder = self.folder_of(self.relative(target))
        if target_folder is None or not self.is_platform(target_folder):
            return
        reached = self.platform_reach(target, folders)
        if reached:
            self.findings.add(f"{include} brings in {reached}: {folder} may not include it")

    def platform_reach(self, path, folders):
        """The first include of a platform interface in path or a header of the tree it reaches, or None."""
        key = (path, folders)
        if key in self.reach:
            return self.reach[key]
        self.reach[key] = None  # a header reached again on the way brings nothing new
        found = None
        for number, quote, name in self.includes(path):
            target = self.resolve(path, quote, name, folders)
            if target is not None and self.relative(target) is not None:
                found = self.platform_reach(target, folders)
            elif self.is_platform_only(name):
                found = f"{spelled(quote, name)} ({self.relative(path)}:{number})"
            if found:
                break
        self.reach[key] = found
        return found


def include_folders(entry):
    """The quote and angle include search lists of one compile command."""
    words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
    directory = entry["directory"]
    quoted, angled, system = [], [], []
    lists = {"-iquote": quoted, "-I": angled, "-isystem": system}
    index = 0
    while index < len(words):
        word = words[index]
        for flag, found in lists.items():
            if word == flag and index + 1 < len(words):
                index += 1
                found.append(os.path.join(directory, words[index]))
            elif word.startswith(flag) and len(word) > len(flag):
                found.append(os.path.join(directory, word[len(flag):]))
        index += 1
    return tuple(quoted), tuple(angled + system)


def main(argv):
    if len(argv) not in (2, 3):
        sys.exit(__doc__)
    commands_path = argv[1]
    source_dir = argv[2] if len(argv) == 3 else os.path.join(os.path.dirname(__file__), "..")
    if not os.path.isfile(commands_path):
        sys.exit(f"check-includes: no {commands_path}; the build writes it with CMAKE_EXPORT_COMPILE_COMMANDS")
    with open(commands_path, encoding="utf-8") as commands_file:
        commands = json.load(commands_file)
    checker = Checker(source_dir, os.path.dirname(os.path.abspath(commands_path)), parse_rules(RULES))
    compiled = 0
    for entry in commands:
        path = os.path.join(entry["directory"], entry["file"])
        if checker.relative(path) is None:
            continue
        compiled += 1
        checker.check_file(os.path.realpath(path), include_folders(entry))
    for finding in sorted(checker.findings):
        print(finding)
    if compiled == 0:
        sys.exit(f"check-includes: {commands_path} compiles no file of {source_dir}")
    print(f"check-includes: {compiled} compiled files, {checker.checked} includes of them and their headers, "
          f"{len(checker.findings)} against the table")
    return 1 if checker.findings else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
