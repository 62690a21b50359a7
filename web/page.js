// The page: a command line for the programs, made of controls, run in the worker on the
// palette file chosen, with the emulated screen on the canvas and the output handed back
// as a download.
'use strict';

// The programs' options, one a line: the control's id, the option it gives, its label,
// the programs that take it, and its kind:
//   values: a list to choose from, by program, the first being the program's default
//     ('' for none)
//   number: {min, max, value}, value being the default (max when there is one)
//   text: {placeholder}, passed when not empty
//   flag: a checkbox, passed when ticked
//   input: a file the program reads besides the palette (OPTION=NAME), passed when chosen
//   file: {name, shown}: a checkbox; when ticked the program writes the file of that name
//     (OPTION=NAME), which the page offers beside the output, and shows in #report when
//     `shown` is 'text', below it when 'picture'
// A control is shown for the programs that take it, and an option is passed only when it
// differs from the default, so that the page's command line is the shortest that says it.
const options = [
    {id: 'preset', option: '--preset', label: 'Preset', values: {glazemix: ['', 'boom'], shademaps: ['', 'doom']}},
    {id: 'format', option: '--format', label: 'Format', values: {glazemix: ['text', 'raw', 'c', 'png', 'wad'], shademaps: ['text', 'raw', 'palette-data', 'c', 'wad']}},
    {id: 'lump', option: '--lump', label: 'WAD lump', programs: ['glazemix', 'shademaps'], text: {placeholder: 'TRANMAP or COLORMAP'}},
    {id: 'name', option: '--name', label: 'C arrays\' name', programs: ['glazemix', 'shademaps'], text: {placeholder: 'from the output\'s name'}},
    {id: 'blend', option: '--blend', label: 'Blend', values: {glazemix: ['mix', 'add', 'subtract', 'multiply', 'screen']}},
    {id: 'ratio', option: '--ratio', label: 'Ratio (%)', programs: ['glazemix'], number: {min: 1, max: 99, value: 50}},
    {id: 'linear', option: '--linear', label: 'Mix in linear light', programs: ['glazemix'], flag: true},
    {id: 'levels', option: '--levels', label: 'Levels', programs: ['shademaps'], number: {min: 1, max: 256, value: 32}},
    {id: 'to', option: '--to', label: 'Fade to (RRGGBB)', programs: ['shademaps'], text: {placeholder: '000000'}},
    {id: 'metric', option: '--metric', label: 'Metric', values: {glazemix: ['l1', 'rgb', 'lab', 'oklab', 'ciede2000'], shademaps: ['l1', 'rgb', 'lab', 'oklab', 'ciede2000']}},
    {id: 'exclude', option: '--exclude', label: 'Exclude', programs: ['glazemix', 'shademaps'], text: {placeholder: 'e.g. 0,224-255'}},
    {id: 'precision', option: '--precision', label: 'Precision (bits)', values: {glazemix: ['6', '8'], shademaps: ['6', '8']}},
    {id: 'palette-file', option: '--palette-file', label: 'In the palette of', programs: ['mapview'], input: true},
    {id: 'palette-number', option: '--palette', label: 'Palette number', programs: ['glazemix', 'shademaps', 'mapview'], number: {min: 0, value: 0}},
    {id: 'six-bit', option: '--six-bit', label: 'Components are 0-63', programs: ['glazemix', 'shademaps', 'mapview'], flag: true},
    {id: 'report', option: '--report', label: 'Quality report', programs: ['glazemix', 'shademaps'], file: {name: 'report.txt', shown: 'text'}},
    {id: 'report-picture', option: '--report-picture', label: 'Error picture', programs: ['glazemix', 'shademaps'], file: {name: 'report.png', shown: 'picture'}},
    {id: 'compare', option: '--compare', label: 'Compare with', programs: ['glazemix', 'shademaps'], input: true},
    {id: 'free', option: '--free', label: 'Free entries', programs: ['glazemix'], text: {placeholder: 'e.g. 200-255'}},
    {id: 'suggest', option: '--suggest', label: 'Suggest their colours', programs: ['glazemix'], file: {name: 'suggested.gpl'}},
    {id: 'batch', option: '--batch', label: 'Batch: no key read', programs: ['glazemix', 'mapview'], flag: true},
    {id: 'all', option: '--all', label: 'All 256 entries of a map', programs: ['mapview'], flag: true},
    {id: 'table', option: '--table', label: 'The blend table (+ and - page)', programs: ['mapview'], flag: true},
];

// The output's default name by program and format; the user may type another. mapview
// writes nothing.
const output_names = {
    glazemix: {text: 'GLAZEMIX.MAP', raw: 'glazemix.raw', c: 'glazemix.h', png: 'glazemix.png', wad: 'tranmap.wad'},
    shademaps: {text: 'PALETTE.MAP', raw: 'shademaps.raw', 'palette-data': 'palette.dat', c: 'shademaps.h', wad: 'colormap.wad'},
};

const element = id => document.getElementById(id);
const palette_input = element('palette');
const program_select = element('program');
const output_input = element('output');
const build_button = element('build');
const canvas = element('screen');
const download = element('download');
const files_list = element('files');
const messages = element('messages');
const report = element('report');
const report_picture = element('report-picture');
const status_line = element('status');

// A page opened from a file, not from a server, gets no worker.
const cannot_load = 'The programs could not be loaded: serve this folder over HTTP, as ' +
                    'python3 -m http.server -d build-web does, and open the page from there.';
let worker = null;
try {
    worker = new Worker('worker.js');
} catch (error) {
    status_line.textContent = cannot_load;
}
let worker_ready = false;
let run_under_way = null;  // {program, output, started} while a program runs
let blend_table = null;  // the last text blend table made here: mapview's GLAZEMIX.MAP
let output_typed = false;  // the user named the output: the page no longer does
const download_urls = [];

function takes(row, program) {
    return row.values ? program in row.values : row.programs.includes(program);
}

function make_controls() {
    const fieldset = element('options');
    for (const row of options) {
        const label = document.createElement('label');
        label.htmlFor = row.id;
        label.textContent = row.label;
        let control;
        if (row.values) {
            control = document.createElement('select');
        } else {
            control = document.createElement('input');
            if (row.number) {
                control.type = 'number';
                control.min = row.number.min;
                if ('max' in row.number) control.max = row.number.max;
                control.defaultValue = row.number.value;
            } else if (row.flag || row.file) {
                control.type = 'checkbox';
            } else if (row.input) {
                control.type = 'file';
            } else {
                control.type = 'text';
                control.spellcheck = false;
                control.placeholder = row.text.placeholder;
            }
        }
        control.id = row.id;
        row.label_element = label;
        row.control = control;
        fieldset.append(label, control);
    }
}

// The controls of the program chosen, each select with that program's values.
function show_controls() {
    const program = program_select.value;
    for (const row of options) {
        const shown = takes(row, program);
        row.label_element.hidden = row.control.hidden = !shown;
        if (!shown || !row.values) continue;
        const chosen = row.control.value;
        row.control.replaceChildren(...row.values[program].map(value => new Option(value || 'none', value)));
        if (row.values[program].includes(chosen)) row.control.value = chosen;
    }
    output_input.disabled = !(program in output_names);
    if (!output_typed) output_input.value = default_output_name();
    show_command();
}

function default_output_name() {
    const names = output_names[program_select.value];
    if (!names) return '';
    const format = options.find(row => row.id === 'format').control.value;
    return names[format] || names[Object.keys(names)[0]];
}

function chosen_options(program) {
    const args = [];
    for (const row of options) {
        if (!takes(row, program)) continue;
        const control = row.control;
        if (row.values) {
            if (control.value !== row.values[program][0]) args.push(`${row.option}=${control.value}`);
        } else if (row.number) {
            if (control.value !== '' && Number(control.value) !== row.number.value)
                args.push(`${row.option}=${control.value}`);
        } else if (row.flag) {
            if (control.checked) args.push(row.option);
        } else if (row.file) {
            if (control.checked) args.push(`${row.option}=${row.file.name}`);
        } else if (row.input) {
            if (control.files.length > 0) args.push(`${row.option}=${control.files[0].name}`);
        } else if (control.value.trim() !== '') {
            args.push(`${row.option}=${control.value.trim()}`);
        }
    }
    return args;
}

function palette_file() {
    return palette_input.files.length > 0 ? palette_input.files[0] : null;
}

// The command line of the run that Build would start, and its files.
function command() {
    const program = program_select.value;
    const file = palette_file();
    const input = file ? file.name : 'PALETTE';
    const args = [...chosen_options(program), '--', input];
    const outputs = [];
    if (program in output_names) {
        const output = output_input.value.trim() || default_output_name();
        args.push(output);
        outputs.push(output);
    }
    for (const row of options)
        if (row.file && takes(row, program) && row.control.checked) outputs.push(row.file.name);
    return {program, args, outputs};
}

function show_command() {
    const {program, args} = command();
    const quoted = args.map(arg => (/^[\w.,=:%+\/-]+$/.test(arg) ? arg : `'${arg.replaceAll("'", "'\\''")}'`));
    element('command').textContent = [program, ...quoted].join(' ');
    build_button.disabled = !worker_ready || (!run_under_way && !palette_file());
}

function clear_result() {
    messages.textContent = '';
    report.textContent = '';
    report.hidden = true;
    report_picture.hidden = true;
    report_picture.removeAttribute('src');
    download.hidden = true;
    download.removeAttribute('href');
    files_list.replaceChildren();
    for (const url of download_urls.splice(0)) URL.revokeObjectURL(url);
}

async function build() {
    const file = palette_file();
    if (!file) return;
    const request = command();
    const format = options.find(row => row.id === 'format').control.value;
    // Keys typed while the file is read wait for the run.
    const shown = {};
    for (const row of options)
        if (row.file && takes(row, request.program) && row.control.checked) shown[row.file.name] = row.file.shown;
    run_under_way = {program: request.program, output: request.outputs[0], started: performance.now(),
                     makes_blend_table: request.program === 'glazemix' && format === 'text', shown, held_keys: []};
    const files = {[file.name]: new Uint8Array(await file.arrayBuffer())};
    for (const row of options) {
        if (!row.input || !takes(row, request.program) || row.control.files.length === 0) continue;
        const input = row.control.files[0];
        files[input.name] = new Uint8Array(await input.arrayBuffer());
    }
    if (request.program === 'mapview' && blend_table && blend_table.name !== file.name)
        files['GLAZEMIX.MAP'] = blend_table.bytes;
    clear_result();
    build_button.textContent = 'Stop';
    status_line.textContent = request.program === 'mapview' ? 'Showing the shade maps: press a key to end.'
                                                              : 'Building: press a key to stop.';
    show_command();
    worker.postMessage({type: 'run', program: request.program, args: request.args, files,
                        environment: {VGA_ASPECT: element('aspect').checked ? '4:3' : 'square'},
                        outputs: request.outputs});
    run_under_way.posted = true;
    for (const key of run_under_way.held_keys.splice(0)) press(key);
}

// A key for the program, by the browser's name for it; the emulated PC makes it the
// keystrokes its keyboard would give.
function press(key) {
    if (!run_under_way.posted) run_under_way.held_keys.push(key);
    else worker.postMessage({type: 'key', key});
}

const modifier_keys = new Set(['Shift', 'Control', 'Alt', 'AltGraph', 'Meta', 'CapsLock', 'NumLock', 'Dead']);

function offer(name, bytes, link) {
    const url = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    download_urls.push(url);
    link.href = url;
    link.download = name;
    link.textContent = `Download ${name} (${bytes.length.toLocaleString()} bytes)`;
    link.hidden = false;
}

function finish_run(status, outputs) {
    const run = run_under_way;
    run_under_way = null;
    build_button.textContent = 'Build';
    const seconds = (performance.now() - run.started) / 1000;
    for (const [name, bytes] of Object.entries(outputs)) {
        if (name === run.output) {
            offer(name, bytes, download);
            continue;
        }
        const item = document.createElement('li');
        const link = document.createElement('a');
        offer(name, bytes, link);
        item.append(link);
        files_list.append(item);
        if (run.shown[name] === 'text') {
            report.textContent = new TextDecoder().decode(bytes);
            report.hidden = false;
        } else if (run.shown[name] === 'picture') {
            report_picture.src = link.href;
            report_picture.hidden = false;
        }
    }
    if (run.makes_blend_table && run.output in outputs) blend_table = {name: run.output, bytes: outputs[run.output]};
    // 255 is the status of every finished run on the emulated PC, as on DOS.
    const ended = status === 0 || status === 255 ? 'done' : `ended with status ${status}`;
    status_line.textContent = `${run.program} ${ended} in ${seconds.toFixed(2)} s.`;
    document.body.dataset.lastStatus = String(status);
    show_command();
}

// The picture at the largest whole-number scale that the column and a screen's height
// hold, with square pixels or in the 4:3 shape of the monitor it was made for (VGA_ASPECT).
let screen_aspect = 'square';
const tallest_screen = 720;

function fit_screen() {
    const room = canvas.parentElement.clientWidth;
    const scale = Math.max(1, Math.min(Math.floor(room / canvas.width), Math.floor(tallest_screen / canvas.height)));
    canvas.style.width = `${canvas.width * scale}px`;
    canvas.style.aspectRatio = screen_aspect === '4:3' ? '4 / 3' : `${canvas.width} / ${canvas.height}`;
}

function show_frame({width, height, rgba}) {
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        fit_screen();
    }
    canvas.getContext('2d').putImageData(new ImageData(rgba, width, height), 0, 0);
}

function take_message(event) {
    const message = event.data;
    switch (message.type) {
    case 'ready':
        worker_ready = true;
        status_line.textContent = 'Ready: choose a palette file.';
        document.body.dataset.ready = 'true';
        show_command();
        break;
    case 'stderr': messages.textContent += message.line + '\n'; break;
    case 'stdout': break;  // the programs' banners and usage texts, which the page shows otherwise
    case 'screen-open':
        screen_aspect = message.aspect;
        canvas.title = message.title;
        fit_screen();
        break;
    case 'frame': show_frame(message); break;
    case 'screen-close': break;  // the last picture stays
    case 'exit': finish_run(message.status, message.outputs); break;
    }
}

if (worker) {
    worker.onmessage = take_message;
    worker.onerror = () => (status_line.textContent = cannot_load);
}

make_controls();
show_controls();
fit_screen();
window.addEventListener('resize', fit_screen);
program_select.addEventListener('change', show_controls);
element('options').addEventListener('input', () => {
    if (!output_typed) output_input.value = default_output_name();
    show_command();
});
output_input.addEventListener('input', () => {
    output_typed = output_input.value.trim() !== '';
    show_command();
});
palette_input.addEventListener('change', show_command);
build_button.addEventListener('click', () => (run_under_way ? press('Enter') : build()));

// While a program runs, the page is its keyboard; the browser keeps its shortcuts.
document.addEventListener('keydown', event => {
    if (!run_under_way || event.ctrlKey || event.altKey || event.metaKey || modifier_keys.has(event.key)) return;
    event.preventDefault();
    press(event.key);
});

// A palette file dropped anywhere on the page.
const main = document.querySelector('main');
document.addEventListener('dragover', event => {
    event.preventDefault();
    main.classList.add('dropping');
});
document.addEventListener('dragleave', event => {
    if (event.relatedTarget === null) main.classList.remove('dropping');
});
document.addEventListener('drop', event => {
    event.preventDefault();
    main.classList.remove('dropping');
    if (event.dataTransfer.files.length === 0) return;
    palette_input.files = event.dataTransfer.files;
    show_command();
});
