#!/usr/bin/env python3
"""Checks the packages as a packager would look at them.

The Debian package: lintian with no error or warning, its control fields, the
files it puts in a scratch root (dpkg -x), the desktop entry and AppStream
metadata through their validators, the manual page rendered without warnings,
Debian's changelog and copyright files, the XScreenSaver hack and its
settings file. The Windows zip: its three files, and
the .exe inside it stripped and carrying its icon, version information and
manifest. Every place that states the version agrees with the project's.
Prints one line per check and a closing 'N passed, N failed' line; exits
non-zero when a check fails.
"""
import argparse
import gzip
import os
import re
import shlex
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ElementTree
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from harness.runner import check, run_checks  # noqa: E402

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
# What the package must put in place, besides the icons.
DEB_FILES = (
    "usr/games/velquist",
    "usr/share/applications/velquist.desktop",
    "usr/share/metainfo/com.orvella.velquist.metainfo.xml",
    "usr/share/man/man6/velquist.6.gz",
    "usr/share/doc/velquist/changelog.gz",
    "usr/share/doc/velquist/copyright",
    "usr/share/xscreensaver/config/velquist.xml",
    "usr/share/applications/screensavers/velquist.desktop",
)


def run(*args, env=None):
    """Runs a tool; returns (exit status, standard output, standard error)."""
    result = subprocess.run(list(args), capture_output=True, env=env)
    return (result.returncode, result.stdout.decode("utf-8", "replace"),
            result.stderr.decode("utf-8", "replace"))


def run_ok(*args):
    status, out, err = run(*args)
    check(status == 0, f"{' '.join(args)} exited with {status}: {(out + err).strip()}")
    return out


def png_size(path):
    with open(path, "rb") as file:
        head = file.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is not a PNG")
    return struct.unpack(">II", head[16:24])


def same_pixels(first, second):
    """True when two images have the same size and pixels, alpha included."""
    status, _, err = run("compare", "-metric", "AE", first, second, "null:")
    return status == 0 and err.strip() == "0"


# ---------------------------------------------------------------- Debian package

def check_lintian_finds_no_error_or_warning(context):
    status, out, err = run("lintian", "--fail-on", "error,warning", context.deb)
    tags = [line for line in out.splitlines() if re.match(r"^[EW]: ", line)]
    check(status == 0 and not tags, f"lintian exited with {status}:\n{out}{err}")


def check_control_fields(context):
    fields = {}
    for field in ("Package", "Version", "Section", "Priority", "Maintainer", "Depends",
                  "Description"):
        fields[field] = run_ok("dpkg-deb", "--field", context.deb, field).strip()
    expected = {"Package": "velquist", "Version": context.version, "Section": "games",
                "Priority": "optional"}
    for field, value in expected.items():
        check(fields[field] == value, f"{field} is {fields[field]!r}, not {value!r}")
    check(re.fullmatch(r"[^<>]+ <[^@<>\s]+@[^@<>\s]+>", fields["Maintainer"]),
          f"Maintainer {fields['Maintainer']!r} has no name and address")
    # Found by dpkg-shlibdeps from what the program links, plus the GL library
    # SDL opens at run time.
    for library in ("libsdl2-2.0-0", "libc6", "libstdc++6", "libgl1", "libglu1-mesa"):
        check(re.search(rf"(^|[ ,|]){re.escape(library)}\b", fields["Depends"]),
              f"Depends lacks {library}: {fields['Depends']}")
    summary, _, body = fields["Description"].partition("\n")
    check(summary == "interactive 3D mechanical watch", f"synopsis is {summary!r}")
    check("Velquist by Orvella" in body and "gear wheels" in body,
          f"long description is {body!r}")


def check_scratch_root_holds_the_files(context):
    for path in DEB_FILES:
        check(os.path.isfile(os.path.join(context.root, path)), f"the package lacks {path}")
    for size in ICON_SIZES:
        path = os.path.join(context.root, f"usr/share/icons/hicolor/{size}x{size}/apps/velquist.png")
        check(os.path.isfile(path), f"the package lacks the {size}-pixel icon")
        check(png_size(path) == (size, size), f"{path} is {png_size(path)}")
        committed = os.path.join(context.source, f"assets/icons/hicolor/{size}x{size}/apps/velquist.png")
        check(same_pixels(path, committed), f"the {size}-pixel icon is not the committed one")
    program = os.path.join(context.root, "usr/games/velquist")
    kind = run_ok("file", "--brief", program)
    check("ELF 64-bit" in kind and ", stripped" in kind, f"usr/games/velquist is: {kind.strip()}")
    # The XScreenSaver hack is the program, where Debian keeps hacks, and
    # its settings file names it a GL hack drawing on the daemon's window.
    hack = os.path.join(context.root, "usr/libexec/xscreensaver/velquist")
    check(os.path.islink(hack) and os.readlink(hack) == "../../games/velquist",
          "usr/libexec/xscreensaver/velquist is not a link to the program")
    saver = ElementTree.parse(
        os.path.join(context.root, "usr/share/xscreensaver/config/velquist.xml")).getroot()
    command = saver.find("command")
    check(saver.tag == "screensaver" and saver.get("name") == "velquist" and
          saver.get("gl") == "yes" and command is not None and command.get("arg") == "--root",
          "the xscreensaver settings file does not name a GL hack started with --root")
    # Its Settings... dialog offers the GL hacks' usual two settings.
    delay = saver.find("number[@id='delay']")
    check(delay is not None and delay.get("arg") == "--delay %" and
          delay.get("default") == "30000" and delay.get("convert") == "invert",
          "the xscreensaver settings file offers no frame-rate slider")
    fps = saver.find("boolean[@id='showfps']")
    check(fps is not None and fps.get("arg-set") == "--fps",
          "the xscreensaver settings file offers no frame-rate box")


def check_package_holds_nothing_else(context):
    """Every file and link the package puts in place is one it should: no
    second copy of the program, no hack or settings file under another
    name or in another folder."""
    expected = set(DEB_FILES) | {"usr/libexec/xscreensaver/velquist"}
    expected |= {f"usr/share/icons/hicolor/{size}x{size}/apps/velquist.png" for size in ICON_SIZES}
    found = set()
    for folder, folders, files in os.walk(context.root):
        for name in files + [entry for entry in folders
                             if os.path.islink(os.path.join(folder, entry))]:
            found.add(os.path.relpath(os.path.join(folder, name), context.root))
    check(found == expected, f"the package also holds {sorted(found - expected)} "
                             f"and lacks {sorted(expected - found)}")


def check_desktop_entry_and_metainfo_validate(context):
    desktop = os.path.join(context.root, "usr/share/applications/velquist.desktop")
    out = run_ok("desktop-file-validate", desktop)
    check(out.strip() == "", f"desktop-file-validate says: {out.strip()}")
    with open(desktop, encoding="utf-8") as file:
        entry = file.read().splitlines()
    for line in ("StartupWMClass=OpenGL", "Exec=/usr/games/velquist", "Icon=velquist"):
        check(line in entry, f"the desktop entry lacks {line}")
    check(any(line.startswith("Keywords=") for line in entry), "the desktop entry has no Keywords")
    # The whole tree: the metadata and also its launchable desktop entry and icon.
    status, out, err = run("appstreamcli", "validate-tree", "--no-net", "--pedantic", context.root)
    check(status == 0 and "W:" not in out and "E:" not in out,
          f"appstreamcli validate-tree exited with {status}:\n{out}{err}")
    metainfo = ElementTree.parse(
        os.path.join(context.root, "usr/share/metainfo/com.orvella.velquist.metainfo.xml")).getroot()
    check(metainfo.findtext("id") == "com.orvella.velquist", "the metainfo id is wrong")
    check(metainfo.find("project_license") is None, "the metainfo names a project licence")
    check(metainfo.findtext("launchable") == "velquist.desktop", "the launchable is wrong")


def check_screensaver_entry_found_and_runs(context):
    """MATE's and Xfce's screen savers list the entries of
    applications/screensavers/ with Categories=Screensaver and run their Exec."""
    desktop = os.path.join(context.root, "usr/share/applications/screensavers/velquist.desktop")
    out = run_ok("desktop-file-validate", desktop)
    # Debian's own hack entries draw the same hint: Screensaver is no main category.
    check(all(line.startswith(desktop + ": hint:") for line in out.strip().splitlines()),
          f"desktop-file-validate says: {out.strip()}")
    with open(desktop, encoding="utf-8") as file:
        entry = dict(line.split("=", 1) for line in file.read().splitlines() if "=" in line)
    check("Screensaver" in entry.get("Categories", "").split(";"),
          f"the screen saver entry's categories are {entry.get('Categories')!r}")
    command = entry.get("Exec", "").split()
    check(command == ["/usr/libexec/xscreensaver/velquist", "--root"] and
          entry.get("TryExec") == command[0],
          f"the screen saver entry runs {entry.get('Exec')!r} (TryExec {entry.get('TryExec')!r})")
    hack = os.path.join(context.root, command[0].lstrip("/"))
    check(os.path.realpath(hack) == os.path.realpath(os.path.join(context.root, "usr/games/velquist")),
          f"{command[0]} is not the packaged program")
    # Run as the entry says, on a window that does not exist: the hack takes
    # its option and ends quietly, as when the screen saver's window is gone.
    env = dict(os.environ, XSCREENSAVER_WINDOW="0x7ffffff0")
    status, out, err = run(*context.emulator, hack, *command[1:], env=env)
    check(status == 0 and out == "", f"{' '.join(command)} exited with {status}: {(out + err).strip()}")


def check_manual_page_renders_without_warnings(context):
    page = os.path.join(context.root, "usr/share/man/man6/velquist.6.gz")
    env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
    status, out, err = run("man", "--warnings", "-l", page, env=env)
    check(status == 0 and err == "", f"man exited with {status}, saying:\n{err}")
    for heading in ("NAME", "SYNOPSIS", "DESCRIPTION", "MOUSE", "KEYS", "OPTIONS", "FILES",
                    "EXIT STATUS"):
        check(re.search(rf"^{heading}$", out, re.M), f"the manual page has no {heading}")
    check(f"velquist {context.version}" in out, "the manual page does not show the version")


def check_changelog_and_copyright(context):
    changelog = os.path.join(context.root, "usr/share/doc/velquist/changelog.gz")
    with open(changelog, "rb") as file:
        head = file.read(10)
    # gzip -9n: no file name flag, no time stamp, best compression.
    check(head[:3] == b"\x1f\x8b\x08" and head[3] & 0x08 == 0 and head[4:8] == b"\0\0\0\0"
          and head[8] == 2, f"changelog.gz was not made with gzip -9n: {head.hex()}")
    plain = os.path.join(context.work, "changelog")
    with gzip.open(changelog) as packed, open(plain, "wb") as file:
        file.write(packed.read())
    version = run_ok("dpkg-parsechangelog", "-l", plain, "--show-field", "Version").strip()
    check(version == context.version, f"the Debian changelog's version is {version}")
    with open(os.path.join(context.root, "usr/share/doc/velquist/copyright"), encoding="utf-8") as file:
        copyright_text = file.read()
    check(copyright_text.startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"),
        "the copyright file is not in the machine-readable format")
    check(re.search(r"^Copyright: \d{4} Orvella$", copyright_text, re.M),
          "the copyright file does not name Orvella")
    check("No licence has been granted" in copyright_text,
          "the copyright file does not say that no licence has been granted")


def check_every_version_is_the_projects(context):
    """CHANGELOG.md, the AppStream release and the .exe all name the project's version."""
    with open(os.path.join(context.source, "CHANGELOG.md"), encoding="utf-8") as file:
        top = re.search(r"^## (\S+)", file.read(), re.M)
    check(top and top.group(1) == context.version, f"CHANGELOG.md's newest entry is {top and top.group(1)}")
    metainfo = ElementTree.parse(
        os.path.join(context.root, "usr/share/metainfo/com.orvella.velquist.metainfo.xml")).getroot()
    release = metainfo.find("releases/release")
    check(release is not None and release.get("version") == context.version,
          "the newest AppStream release is not the project's version")


# ---------------------------------------------------------------- Windows zip

def check_zip_holds_the_exe_and_readme(context):
    folder = f"velquist-{context.version}-win64/"
    with zipfile.ZipFile(context.zip) as archive:
        names = sorted(archive.namelist())
        check(names == [folder + "README.txt", folder + "velquist.exe", folder + "velquist.scr"],
              f"the zip holds {names}")
        check(archive.read(folder + "velquist.scr") == archive.read(folder + "velquist.exe"),
              "velquist.scr is not the program")
        archive.extractall(context.work)
    with open(os.path.join(context.work, folder, "README.txt"), "rb") as file:
        readme = file.read().decode("ascii")
    check("\r\n" in readme, "README.txt does not have Windows line ends")
    for words in ("Velquist by Orvella", context.version, "OpenGL 1.1", "nothing else", "Escape",
                  "W ", "L ", "F ", "C ", "velquist.scr", "right-click", "Install"):
        check(words in readme, f"README.txt does not mention {words!r}")


def exe_path(context):
    return os.path.join(context.work, f"velquist-{context.version}-win64", "velquist.exe")


def check_exe_is_stripped(context):
    headers = run_ok("x86_64-w64-mingw32-objdump", "--section-headers", exe_path(context))
    check(".debug" not in headers, "velquist.exe keeps debug sections")
    symbols = run_ok("x86_64-w64-mingw32-objdump", "--syms", exe_path(context))
    check("no symbols" in symbols, "velquist.exe keeps its symbol table")


def resource(context, kind):
    """The raw bytes of the first resource of a numeric type in the .exe."""
    result = subprocess.run(["wrestool", "--extract", "--raw", f"--type={kind}", exe_path(context)],
                            capture_output=True)
    check(result.returncode == 0 and result.stdout, f"velquist.exe has no resource of type {kind}")
    return result.stdout


def check_exe_icon_is_the_committed_icon(context):
    # wrestool gives the icon group back as an .ico file; icotool takes it apart.
    ico = os.path.join(context.work, "exe-icon.ico")
    with open(ico, "wb") as file:
        file.write(subprocess.run(["wrestool", "--extract", "--type=14", exe_path(context)],
                                  capture_output=True, check=True).stdout)
    listing = run_ok("icotool", "--list", ico)
    sizes = [int(size) for size in re.findall(r"--width=(\d+)", listing)]
    depths = set(re.findall(r"--bit-depth=(\d+)", listing))
    check(sorted(sizes) == list(ICON_SIZES) and depths == {"32"}, f"the icon holds:\n{listing}")
    images = os.path.join(context.work, "exe-icon")
    shutil.rmtree(images, ignore_errors=True)
    os.makedirs(images)
    run_ok("icotool", "--extract", "--output", images, ico)
    for size in ICON_SIZES:
        extracted = [name for name in os.listdir(images) if name.endswith(f"_{size}x{size}x32.png")]
        committed = os.path.join(context.source, f"assets/icons/hicolor/{size}x{size}/apps/velquist.png")
        check(len(extracted) == 1 and same_pixels(os.path.join(images, extracted[0]), committed),
              f"the .exe's {size}-pixel icon is not the committed one")


def version_strings(data):
    """The fixed file version and the strings of a VS_VERSIONINFO resource."""
    def key_at(offset):
        end = offset
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[offset:end].decode("utf-16-le"), (end + 2 + 3) & ~3

    def walk(offset, strings):
        length, value_length, kind = struct.unpack_from("<HHH", data, offset)
        key, value_at = key_at(offset + 6)
        if kind == 1 and value_length:
            text = data[value_at:value_at + 2 * value_length].decode("utf-16-le")
            strings[key] = text.rstrip("\0")
            child = value_at + 2 * value_length
        else:
            child = value_at + value_length
        child = (child + 3) & ~3
        while child < offset + length:
            child_length = struct.unpack_from("<H", data, child)[0]
            walk(child, strings)
            child = (child + child_length + 3) & ~3
        return value_at

    strings = {}
    fixed_at = walk(0, strings)
    signature, _, ms, ls, product_ms, product_ls = struct.unpack_from("<IIIIII", data, fixed_at)
    check(signature == 0xFEEF04BD, "VS_FIXEDFILEINFO is missing")
    numbers = (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    product = (product_ms >> 16, product_ms & 0xFFFF, product_ls >> 16, product_ls & 0xFFFF)
    return numbers, product, strings


def check_exe_version_information(context):
    numbers, product, strings = version_strings(resource(context, 16))
    expected = tuple(int(part) for part in context.version.split(".")) + (0,)
    check(numbers == expected and product == expected,
          f"file version {numbers}, product version {product}, not {expected}")
    for key, value in {"ProductName": "Velquist by Orvella", "FileVersion": context.version,
                       "ProductVersion": context.version, "CompanyName": "Orvella",
                       "OriginalFilename": "velquist.exe"}.items():
        check(strings.get(key) == value, f"{key} is {strings.get(key)!r}, not {value!r}")
    check(strings.get("FileDescription"), "there is no FileDescription")


def check_exe_manifest(context):
    manifest = ElementTree.fromstring(resource(context, 24))
    v1 = "{urn:schemas-microsoft-com:asm.v1}"
    compatibility = "{urn:schemas-microsoft-com:compatibility.v1}"
    supported = {element.get("Id").lower() for element in manifest.iter(compatibility + "supportedOS")}
    windows = {"vista": "{e2011457-1546-43c5-a5fe-008deee3d3f0}",
               "7": "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
               "8": "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
               "8.1": "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
               "10 and 11": "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}
    for name, guid in windows.items():
        check(guid in supported, f"the manifest does not name Windows {name}")
    dependencies = [(identity.get("name"), identity.get("version"))
                    for identity in manifest.iter(v1 + "assemblyIdentity")]
    check(("Microsoft.Windows.Common-Controls", "6.0.0.0") in dependencies,
          f"the manifest asks for no common controls 6: {dependencies}")
    # No DPI awareness declared: Windows scales the 800 x 600 window.
    names = {element.tag.rpartition("}")[2] for element in manifest.iter()}
    check(not names & {"dpiAware", "dpiAwareness"}, "the manifest declares DPI awareness")


DEB_CHECKS = [
    check_lintian_finds_no_error_or_warning,
    check_control_fields,
    check_scratch_root_holds_the_files,
    check_package_holds_nothing_else,
    check_desktop_entry_and_metainfo_validate,
    check_screensaver_entry_found_and_runs,
    check_manual_page_renders_without_warnings,
    check_changelog_and_copyright,
    check_every_version_is_the_projects,
]
ZIP_CHECKS = [
    check_zip_holds_the_exe_and_readme,
    check_exe_is_stripped,
    check_exe_icon_is_the_committed_icon,
    check_exe_version_information,
    check_exe_manifest,
]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--source", required=True, help="the source tree")
    parser.add_argument("--work", required=True, help="a scratch folder")
    parser.add_argument("--deb", help="the Debian package to check")
    parser.add_argument("--zip", help="the Windows zip to check")
    parser.add_argument("--emulator", default="",
                        help="the package is for another machine: run its program through "
                             "this command (e.g. qemu-aarch64-static)")
    context = parser.parse_args()
    context.emulator = shlex.split(context.emulator)
    shutil.rmtree(context.work, ignore_errors=True)
    os.makedirs(context.work)
    checks = []
    if context.deb:
        context.root = os.path.join(context.work, "root")  # what dpkg -x puts in place
        run_ok("dpkg", "-x", context.deb, context.root)
        checks += DEB_CHECKS
    if context.zip:
        checks += ZIP_CHECKS
    if not checks:
        raise SystemExit("error: name a package with --deb or --zip")
    return run_checks(checks, context)


if __name__ == "__main__":
    sys.exit(main())
