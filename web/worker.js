// The page's worker: runs the programs, one run at a time, each in a new instance of
// its module, as a process is started: its own memory and its own file system, which
// holds the page's files in the current directory and from which its output is read
// back. Its standard streams come to the page line by line, its screen frame by frame.
//
// Messages from the page:
//   {type: 'run', program, args, files: {name: bytes}, environment: {name: value}, outputs: [name]}
//   {type: 'key', key}: a key pressed for the run under way, by the browser's name for it
//     (KeyboardEvent.key); keys pressed before its screen is up wait for it, as keys
//     typed while a window opens reach the window
// Messages to the page:
//   {type: 'ready'}: every program is compiled
//   {type: 'stdout' | 'stderr', line}
//   {type: 'screen-open', width, height, aspect, title}, {type: 'frame', width, height, rgba},
//   {type: 'screen-close'}
//   {type: 'exit', status, outputs: {name: bytes}}: the run is over, its status as a
//     process's (0-255); the outputs that exist
'use strict';

const programs = ['glazemix', 'mapview', 'shademaps'];
importScripts(...programs.map(program => program + '.js'));
const factories = {glazemix: glazemix_module, mapview: mapview_module, shademaps: shademaps_module};
// The programs that run on the emulated PC, which starts them (emupc/program_start_web.cpp).
const on_emulated_pc = new Set(['glazemix', 'mapview']);

// Each program is compiled once; every run instantiates it anew.
const compiled = {};
for (const program of programs) compiled[program] = WebAssembly.compileStreaming(fetch(program + '.wasm'));
Promise.all(Object.values(compiled)).then(() => postMessage({type: 'ready'}),
                                          error => postMessage({type: 'stderr', line: String(error)}));

// The run under way: its instance once it is made, and the keystrokes that wait for its
// screen.
let running = null;
const pending_runs = [];

function press_key(key) {
    if (running.instance && running.screen_up) press_in(running.instance, key);
    else running.held_keys.push(key);
}

function press_in(instance, key) {
    const name = new TextEncoder().encode(key + '\0');
    const address = instance._malloc(name.length);
    instance.HEAPU8.set(name, address);
    instance._press_key(address);
    instance._free(address);
}

// The emulated screen: 8-bit RGB frames, handed on as RGBA for the canvas.
const screen = {
    open(width, height, aspect, title) { postMessage({type: 'screen-open', width, height, aspect, title}); },
    present(rgb, width, height) {
        if (!running.screen_up) {
            running.screen_up = true;
            for (const key of running.held_keys.splice(0)) press_in(running.instance, key);
        }
        const rgba = new Uint8ClampedArray(width * height * 4);
        for (let from = 0, to = 0; to < rgba.length; from += 3, to += 4) {
            rgba[to] = rgb[from];
            rgba[to + 1] = rgb[from + 1];
            rgba[to + 2] = rgb[from + 2];
            rgba[to + 3] = 255;
        }
        postMessage({type: 'frame', width, height, rgba}, [rgba.buffer]);
    },
    close() {
        running.screen_up = false;
        postMessage({type: 'screen-close'});
    },
};

const folder = '/files';

function read_outputs(instance, names) {
    const outputs = {};
    for (const name of names) {
        try {
            outputs[name] = instance.FS.readFile(folder + '/' + name);
        } catch (missing) {
            // Not written: the program said why on its standard error.
        }
    }
    return outputs;
}

// A program that fails inside (a trap, an abort) ends its run with status 1, its reason
// among its messages.
function fail(error) {
    if (!running) return;
    postMessage({type: 'stderr', line: `${running.program}: ${error}`});
    running.finish(1);
}

async function run(request) {
    const module = await compiled[request.program];
    let instance = null;
    let finished = false;
    const finish = status => {
        if (finished) return;
        finished = true;
        const outputs = instance ? read_outputs(instance, request.outputs) : {};
        running = null;
        postMessage({type: 'exit', status: status & 0xFF, outputs});
        if (pending_runs.length > 0) run(pending_runs.shift());
    };
    running = {program: request.program, instance: null, screen_up: false, held_keys: [], finish};
    try {
        instance = await factories[request.program]({
            thisProgram: request.program,
            instantiateWasm(imports, receive) {
                WebAssembly.instantiate(module, imports).then(made => receive(made, module));
                return {};
            },
            // Standard input is no terminal and has ended, as with </dev/null.
            stdin: () => null,
            print: line => postMessage({type: 'stdout', line}),
            printErr: line => postMessage({type: 'stderr', line}),
            screen,
            // The emulated PC's settings; the page is its window.
            preRun: [made => {
                if (on_emulated_pc.has(request.program)) Object.assign(made.ENV, {VGA_VIDEO: 'window'}, request.environment);
            }],
            onExit: status => finish(status),
            onAbort: what => fail(what),
        });
        const FS = instance.FS;
        FS.mkdir(folder);
        FS.chdir(folder);
        for (const [name, bytes] of Object.entries(request.files)) FS.writeFile(name, bytes);
        running.instance = instance;
        if (on_emulated_pc.has(request.program)) instance._main = instance._run_program;
        instance.callMain(request.args);
    } catch (error) {
        if (!finished) fail(error);
    }
}

// A program that has waited goes on in the promise that resumed it, and what ends it
// there comes here: exit, which stops the program's code by throwing, or a failure.
self.addEventListener('unhandledrejection', event => {
    event.preventDefault();
    if (!(event.reason && event.reason.name === 'ExitStatus')) fail(event.reason);
});

onmessage = event => {
    const message = event.data;
    if (message.type === 'key') {
        if (running) press_key(message.key);
    } else if (message.type === 'run') {
        if (running) pending_runs.push(message);
        else run(message);
    }
};
