#!/usr/bin/python3
"""The web page in a real browser, headless Chromium driven by selenium: what it hands back
is byte for byte what the native programs write from the same file and options, its canvas
shows the emulated screen, and a key in the page stops a build as on the machine.

Usage: page_test.py PAGE_FOLDER NATIVE_BUILD_FOLDER
  PAGE_FOLDER          what tools/web.sh builds (build-web)
  NATIVE_BUILD_FOLDER  a CMake build of the native programs (build-test)
Chromium and its driver are found on PATH, or named by CHROMIUM and CHROMEDRIVER.

Besides its checks it prints how long the page takes from pressing Build to a 256-colour
table ready for download (bench/README.md keeps the figure); nothing asserts a time.
"""

import base64
import functools
import http.server
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

REPOSITORY = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(REPOSITORY, "examples")
WAIT_SECONDS = 60  # for a run to end: far beyond what any run here takes

page_folder = None
native_folder = None
fixtures = None  # a scratch folder with the palettes the cases use
server = None
driver = None


def make_fixtures(folder):
    """Palettes of several kinds: text in three formats, binary, and one that warns."""
    shutil.copy(os.path.join(EXAMPLES, "vga-default.txt"), folder)
    shutil.copy(os.path.join(EXAMPLES, "PALETTE.MAP"), folder)
    generator = random.Random(25)
    # 8-bit components, many above 127: bytes that a text upload would mangle.
    with open(os.path.join(folder, "random.pal"), "wb") as raw:
        raw.write(bytes(generator.randrange(256) for _ in range(768)))
    # An uneven palette of 23 colours with a repeated one, in GIMP's format.
    colours = [(generator.randrange(256), generator.randrange(256), generator.randrange(256)) for _ in range(22)]
    colours.insert(9, colours[3])
    with open(os.path.join(folder, "uneven.gpl"), "w", encoding="utf-8") as gimp:
        gimp.write("GIMP Palette\nName: uneven\nColumns: 8\n#\n")
        gimp.writelines(f"{r:3} {g:3} {b:3}\tcolour {i}\n" for i, (r, g, b) in enumerate(colours))
    # Three shade maps of 256 bytes each, for mapview in a palette of its own.
    with open(os.path.join(folder, "maps.raw"), "wb") as maps:
        maps.write(bytes(generator.randrange(23) for _ in range(3 * 256)))
    # Bytes to compare a table of uneven.gpl with.
    with open(os.path.join(folder, "other.raw"), "wb") as other:
        other.write(bytes(generator.randrange(len(colours)) for _ in range(len(colours) ** 2)))
    # The own format that stops at a token: the program says so on its standard error.
    with open(os.path.join(folder, "short palette.txt"), "w", encoding="ascii") as short:
        short.write("4\n255 0 0\n0 x 0\n")


def find_program(setting, name):
    path = os.environ.get(setting) or shutil.which(name)
    if not path:
        raise unittest.SkipTest(f"no {name}: install it, or name it in {setting}")
    return path


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


def setUpModule():
    global fixtures, server, driver
    fixtures = tempfile.mkdtemp(prefix="page-test-")
    make_fixtures(fixtures)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=page_folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()

    options = webdriver.ChromeOptions()
    options.binary_location = find_program("CHROMIUM", "chromium")
    profile = tempfile.mkdtemp(prefix="page-test-profile-", dir=fixtures)
    for flag in ["--headless=new", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--window-size=1400,1000", f"--user-data-dir={profile}",
                 # Every host but this one fails to resolve: a page that needed anything from
                 # elsewhere would break.
                 "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1"]:
        options.add_argument(flag)
    # Chromium's sandbox does not start as root; users are not root.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    driver = webdriver.Chrome(service=Service(find_program("CHROMEDRIVER", "chromedriver")), options=options)
    driver.set_script_timeout(WAIT_SECONDS)
    driver.get(f"http://127.0.0.1:{server.server_address[1]}/index.html")
    WebDriverWait(driver, WAIT_SECONDS).until(lambda d: d.execute_script("return document.body.dataset.ready"))


def tearDownModule():
    if driver:
        driver.quit()
    if server:
        server.shutdown()
    if fixtures:
        shutil.rmtree(fixtures, ignore_errors=True)


# The page's controls that take a file, given here by the fixture's name.
FILE_CONTROLS = {"compare", "palette-file"}


# Page controls: select and text values by id, ticked checkboxes as True, fixtures' names
# for the controls of FILE_CONTROLS.
def set_controls(program, controls):
    driver.execute_script(
        """
        const [program, controls] = arguments;
        const output = document.getElementById('output');
        output.value = '';
        output.dispatchEvent(new Event('input'));
        const select = document.getElementById('program');
        select.value = program;
        select.dispatchEvent(new Event('change'));
        for (const control of document.querySelectorAll('#options input, #options select')) {
            if (control.type === 'checkbox') control.checked = controls[control.id] === true;
            else if (control.tagName === 'SELECT') control.selectedIndex = 0;
            else control.value = control.type === 'number' ? control.defaultValue : '';
        }
        for (const [id, value] of Object.entries(controls)) {
            const control = document.getElementById(id);
            if (control.type !== 'checkbox' && control.type !== 'file') control.value = value;
            control.dispatchEvent(new Event('input', {bubbles: true}));
        }
        """, program, controls)
    for id in FILE_CONTROLS & controls.keys():
        driver.find_element(By.ID, id).send_keys(os.path.join(fixtures, controls[id]))


def choose_palette(name):
    driver.find_element(By.ID, "palette").send_keys(os.path.join(fixtures, name))


def build(press_key=False):
    """Presses Build (and at once a key, when asked) and waits for the run's end: the
    status, the download's name (None without one), the files offered by name with their
    bytes, and the message lines."""
    driver.execute_script("delete document.body.dataset.lastStatus;")
    driver.execute_script(
        """
        document.getElementById('build').click();
        if (arguments[0]) document.dispatchEvent(new KeyboardEvent('keydown', {key: 'x'}));
        """, press_key)
    WebDriverWait(driver, WAIT_SECONDS).until(lambda d: d.execute_script("return document.body.dataset.lastStatus"))
    return finished_run()


def finished_run():
    status, name, files, messages = driver.execute_async_script(
        """
        const done = arguments[0];
        const download = document.getElementById('download');
        const links = [download, ...document.querySelectorAll('#files a')].filter(link => !link.hidden);
        Promise.all(links.map(link => fetch(link.href).then(response => response.arrayBuffer()).then(buffer => {
            let text = '';
            for (const byte of new Uint8Array(buffer)) text += String.fromCharCode(byte);
            return [link.download, btoa(text)];
        }))).then(files => done([Number(document.body.dataset.lastStatus), download.hidden ? null : download.download,
                                 Object.fromEntries(files), document.getElementById('messages').textContent]));
        """)
    return status, name, {file: base64.b64decode(data) for file, data in files.items()}, messages.splitlines()


def run_native(program, args, palette, output, environment=None, extra_files=()):
    """The native program on a copy of the palette in a scratch folder: its status, the
    files it wrote by name with their bytes, its standard error's lines and the folder."""
    folder = tempfile.mkdtemp(dir=fixtures)
    for name in (palette, *extra_files):
        shutil.copy(os.path.join(fixtures, name), folder)
    path = {"glazemix": "builder", "shademaps": "shades", "mapview": "viewer"}[program]
    names = ["--", palette] + ([output] if output else [])
    result = subprocess.run([os.path.join(native_folder, path, program), *args, *names], cwd=folder,
                            env={**os.environ, "VGA_VIDEO": "headless", **(environment or {})},
                            stdin=subprocess.DEVNULL, capture_output=True, timeout=WAIT_SECONDS)
    written = {}
    for name in sorted(set(os.listdir(folder)) - {palette, *extra_files}):
        with open(os.path.join(folder, name), "rb") as file:
            written[name] = file.read()
    return result.returncode, written, result.stderr.decode().splitlines(), folder


def canvas_checksum():
    return driver.execute_script(
        """
        const canvas = document.getElementById('screen');
        const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        let sum = 0;
        for (let i = 0; i < pixels.length; ++i) sum = (sum * 31 + pixels[i]) % 1000000007;
        return sum;
        """)


def canvas_shows_something():
    return driver.execute_script(
        """
        const canvas = document.getElementById('screen');
        const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
        for (let i = 0; i < pixels.length; i += 4)
            if (pixels[i] || pixels[i + 1] || pixels[i + 2]) return true;
        return false;
        """)


def canvas_difference(png_path):
    """How many pixels of the canvas differ from the picture in the PNG file (the browser
    decodes it), or why they cannot be compared."""
    with open(png_path, "rb") as file:
        png = base64.b64encode(file.read()).decode()
    return driver.execute_async_script(
        """
        const [png, done] = arguments;
        const image = new Image();
        image.onload = () => {
            const canvas = document.getElementById('screen');
            if (canvas.width !== image.width || canvas.height !== image.height) {
                done(`the canvas is ${canvas.width} x ${canvas.height}, the picture ${image.width} x ${image.height}`);
                return;
            }
            const scratch = document.createElement('canvas');
            scratch.width = image.width;
            scratch.height = image.height;
            const context = scratch.getContext('2d');
            context.drawImage(image, 0, 0);
            const want = context.getImageData(0, 0, image.width, image.height).data;
            const got = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            let differing = 0;
            for (let i = 0; i < want.length; i += 4)
                if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) ++differing;
            done(differing);
        };
        image.onerror = () => done('the picture does not decode');
        image.src = 'data:image/png;base64,' + png;
        """, png)


class SameBytes(unittest.TestCase):
    # program, palette, page controls, the options they stand for, output name typed (None: the page's)
    CASES = [
        ("glazemix", "uneven.gpl", {"blend": "multiply", "report": True, "report-picture": True},
         ["--blend=multiply", "--report=report.txt", "--report-picture=report.png"], None),
        ("shademaps", "vga-default.txt", {"levels": "12", "report": True, "report-picture": True},
         ["--levels=12", "--report=report.txt", "--report-picture=report.png"], None),
        ("glazemix", "vga-default.txt", {}, [], None),
        ("glazemix", "random.pal", {"format": "raw"}, ["--format=raw"], None),
        ("glazemix", "uneven.gpl", {"format": "png", "blend": "add", "metric": "lab", "exclude": "0,3-5"},
         ["--format=png", "--blend=add", "--metric=lab", "--exclude=0,3-5"], None),
        ("glazemix", "uneven.gpl", {"format": "c", "ratio": "25", "linear": True},
         ["--format=c", "--ratio=25", "--linear"], "my table.h"),
        ("glazemix", "short palette.txt", {"metric": "rgb"}, ["--metric=rgb"], None),
        # Floating point: the browser's C library computes the colour spaces.
        ("glazemix", "vga-default.txt", {"metric": "ciede2000", "format": "raw"}, ["--metric=ciede2000", "--format=raw"],
         None),
        ("glazemix", "random.pal", {"metric": "oklab", "linear": True, "ratio": "30", "format": "raw"},
         ["--metric=oklab", "--linear", "--ratio=30", "--format=raw"], None),
        ("shademaps", "random.pal", {"metric": "lab", "to": "4080C0", "levels": "64"},
         ["--metric=lab", "--to=4080C0", "--levels=64"], None),
        ("glazemix", "uneven.gpl", {"precision": "8", "metric": "ciede2000", "blend": "screen", "format": "raw"},
         ["--precision=8", "--metric=ciede2000", "--blend=screen", "--format=raw"], None),
        ("shademaps", "random.pal", {"precision": "8", "metric": "oklab", "to": "FF8040"},
         ["--precision=8", "--metric=oklab", "--to=FF8040"], None),
        ("glazemix", "vga-default.txt", {"batch": True, "format": "raw"}, ["--batch", "--format=raw"], None),
        ("glazemix", "uneven.gpl", {"free": "20-22", "suggest": True, "report": True},
         ["--free=20-22", "--suggest=suggested.gpl", "--report=report.txt"], None),
        ("glazemix", "uneven.gpl", {"blend": "subtract", "compare": "other.raw"},
         ["--blend=subtract", "--compare=other.raw"], None),
        ("glazemix", "vga-default.txt", {"preset": "boom", "ratio": "40", "format": "wad", "lump": "TINTTAB"},
         ["--preset=boom", "--ratio=40", "--format=wad", "--lump=TINTTAB"], None),
        ("shademaps", "vga-default.txt", {}, [], None),
        ("shademaps", "uneven.gpl", {"format": "palette-data", "levels": "8", "to": "FF8000", "metric": "rgb"},
         ["--format=palette-data", "--levels=8", "--to=FF8000", "--metric=rgb"], None),
        ("shademaps", "random.pal", {"format": "raw", "exclude": "255"}, ["--format=raw", "--exclude=255"], None),
        ("shademaps", "uneven.gpl", {"format": "c", "name": "fog_maps"}, ["--format=c", "--name=fog_maps"], None),
        ("shademaps", "vga-default.txt", {"preset": "doom", "format": "wad", "compare": "PALETTE.MAP"},
         ["--preset=doom", "--format=wad", "--compare=PALETTE.MAP"], None),
    ]

    def test_outputs_are_the_native_programs_bytes(self):
        for program, palette, controls, args, typed_output in self.CASES:
            with self.subTest(program=program, palette=palette, args=args):
                set_controls(program, controls)
                if typed_output:
                    output_field = driver.find_element(By.ID, "output")
                    output_field.clear()
                    output_field.send_keys(typed_output)
                choose_palette(palette)
                status, name, files, messages = build()
                self.assertIsNotNone(name, f"no download; messages: {messages}")
                self.assertEqual(typed_output or name, name)
                inputs = [controls[id] for id in FILE_CONTROLS & controls.keys()]
                native_status, native_files, native_messages, _ = run_native(program, args, palette, name,
                                                                             extra_files=inputs)
                self.assertEqual(native_files, files)
                self.assertEqual(native_status, status)
                self.assertEqual(native_messages, messages)

    def test_a_refused_palette_gives_no_download_and_the_programs_message(self):
        with open(os.path.join(fixtures, "broken.pal"), "w", encoding="ascii") as broken:
            broken.write("JASC-PAL\n0100\n300\n")
        for program in ["glazemix", "shademaps"]:
            with self.subTest(program=program):
                set_controls(program, {})
                choose_palette("broken.pal")
                status, name, files, messages = build()
                native_status, native_files, native_messages, _ = run_native(
                    program, [], "broken.pal", driver.find_element(By.ID, "output").get_attribute("value"))
                self.assertEqual(({}, None, {}), (native_files, name, files))
                self.assertEqual((native_status, native_messages), (status, messages))


class Screen(unittest.TestCase):
    def test_the_canvas_shows_the_finished_build(self):
        set_controls("glazemix", {"blend": "screen"})
        choose_palette("vga-default.txt")
        status, name, _, _ = build()
        self.assertEqual(255, status)
        _, _, _, folder = run_native("glazemix", ["--blend=screen"], "vga-default.txt", name,
                                     {"VGA_SCREENSHOT": "screen.png"})
        self.assertEqual(0, canvas_difference(os.path.join(folder, "screen.png")))

    def test_mapview_shows_what_it_is_asked_for_until_a_key(self):
        # The table made in the page goes to mapview as its GLAZEMIX.MAP.
        set_controls("glazemix", {})
        choose_palette("vga-default.txt")
        _, name, files, _ = build()
        with open(os.path.join(fixtures, "GLAZEMIX.MAP"), "wb") as file:
            file.write(files[name])
        # the map file, page controls, the keys that page on, the native run's keystroke
        # script (None: it ends by itself)
        for map_file, controls, keys, script in [
                ("PALETTE.MAP", {}, [], "3"), ("PALETTE.MAP", {"all": True}, [], "3"),
                ("PALETTE.MAP", {"table": True}, [Keys.PAGE_DOWN], "3:PageDown,9:q"),
                ("PALETTE.MAP", {"batch": True, "table": True}, [], None),
                ("maps.raw", {"palette-file": "uneven.gpl"}, [], "3")]:
            with self.subTest(map_file=map_file, controls=controls):
                set_controls("mapview", controls)
                choose_palette(map_file)
                driver.execute_script("delete document.body.dataset.lastStatus;"
                                      "document.getElementById('screen').getContext('2d').clearRect(0, 0, 1000, 1000);"
                                      "document.getElementById('build').click();")
                # A key before the first frame would end mapview with nothing drawn, as on
                # the machine: the first frame is whole once anything shows.
                WebDriverWait(driver, WAIT_SECONDS).until(lambda d: canvas_shows_something())
                for key in keys:
                    before = canvas_checksum()
                    driver.find_element(By.TAG_NAME, "body").send_keys(key)
                    WebDriverWait(driver, WAIT_SECONDS).until(lambda d: canvas_checksum() != before)
                if script:
                    self.assertIsNone(driver.execute_script("return document.body.dataset.lastStatus"),
                                      "mapview ended by itself")
                    driver.find_element(By.TAG_NAME, "body").send_keys("q")
                WebDriverWait(driver, WAIT_SECONDS).until(
                    lambda d: d.execute_script("return document.body.dataset.lastStatus"))
                status, _, _, messages = finished_run()
                args = ["--" + option for option in ["all", "table", "batch"] if option in controls]
                inputs = [controls[id] for id in FILE_CONTROLS & controls.keys()]
                args += [f"--{id}={controls[id]}" for id in FILE_CONTROLS & controls.keys()]
                environment = {"VGA_SCREENSHOT": "maps.png", **({"VGA_KEYS": script} if script else {})}
                native_status, _, native_messages, folder = run_native(
                    "mapview", args, map_file, None, environment, ["GLAZEMIX.MAP", *inputs])
                self.assertEqual((native_status, native_messages), (status, messages))
                self.assertEqual(0, canvas_difference(os.path.join(folder, "maps.png")))

    def test_the_screen_takes_the_shape_asked_for(self):
        for four_by_three, shape in [(False, 1.0), (True, 4 / 3)]:
            with self.subTest(four_by_three=four_by_three):
                set_controls("glazemix", {})
                driver.execute_script("document.getElementById('aspect').checked = arguments[0];", four_by_three)
                choose_palette("vga-default.txt")
                build()
                width, height = driver.execute_script(
                    "const box = document.getElementById('screen').getBoundingClientRect(); return [box.width, box.height];")
                self.assertAlmostEqual(shape, width / height, places=2)
        driver.execute_script("document.getElementById('aspect').checked = false;")


class Keyboard(unittest.TestCase):
    def test_a_key_stops_the_build_as_on_the_machine(self):
        # A key typed as the build starts waits for it: the native run with a key waiting.
        for controls, args in [({}, []), ({"format": "raw"}, ["--format=raw"])]:
            with self.subTest(args=args):
                set_controls("glazemix", controls)
                choose_palette("vga-default.txt")
                output = driver.find_element(By.ID, "output").get_attribute("value")
                status, _, files, messages = build(press_key=True)
                native_status, native_files, native_messages, _ = run_native(
                    "glazemix", args, "vga-default.txt", output, {"VGA_KEYS": "0"})
                self.assertEqual(native_files, files)
                self.assertEqual((native_status, native_messages), (status, messages))

    def test_a_dropped_file_is_the_palette(self):
        driver.execute_script(
            """
            const transfer = new DataTransfer();
            transfer.items.add(new File(['2\\n0 0 0\\n255 255 255\\n'], 'dropped.txt'));
            document.querySelector('main').dispatchEvent(new DragEvent('drop', {dataTransfer: transfer, bubbles: true}));
            """)
        self.assertEqual("dropped.txt", driver.execute_script("return document.getElementById('palette').files[0].name"))


class Private(unittest.TestCase):
    def test_the_page_loads_only_from_its_own_folder(self):
        origin = f"http://127.0.0.1:{server.server_address[1]}/"
        loaded = driver.execute_script("return performance.getEntriesByType('resource').map(entry => entry.name);")
        self.assertEqual([], [url for url in loaded if not url.startswith(origin)])


def time_to_table(rounds=7):
    """Milliseconds from pressing Build to the 256-colour table's download link, each round."""
    set_controls("glazemix", {})
    choose_palette("vga-default.txt")
    times = []
    for _ in range(rounds):
        times.append(driver.execute_async_script(
            """
            const done = arguments[0];
            const link = document.getElementById('download');
            const observer = new MutationObserver(() => {
                if (!link.hidden) { observer.disconnect(); done(performance.now() - started); }
            });
            observer.observe(link, {attributes: true});
            const started = performance.now();
            document.getElementById('build').click();
            """))
        WebDriverWait(driver, WAIT_SECONDS).until(lambda d: d.execute_script("return document.body.dataset.lastStatus"))
    return times


class Speed(unittest.TestCase):
    def test_report_the_time_to_a_table(self):
        times = time_to_table()
        print(f"\npage: a 256-colour table ready {statistics.median(times):.0f} ms after Build "
              f"(median of {len(times)}; {min(times):.0f}-{max(times):.0f} ms)", file=sys.stderr)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    page_folder, native_folder = (os.path.abspath(folder) for folder in sys.argv[1:])
    unittest.main(argv=sys.argv[:1], verbosity=2)
