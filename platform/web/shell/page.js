"use strict";
// The page's part of the game: the address becomes the command line, the module is fetched with
// a loading bar, the script named in the address is put where the game reads it, and the
// runner's last line becomes the title when a run ends.
(function () {
  const shoeRunner = globalThis.shoeRunner = globalThis.shoeRunner || {};
  const cover = document.getElementById("cover");
  const fill = document.getElementById("fill");
  const bar = document.getElementById("bar");
  const message = document.getElementById("message");
  let lastLine = "";
  // The game's lines reach the console after the frame that printed them: the console is slow
  // (with developer tools attached, a fraction of a millisecond a line) and no frame waits for it.
  const pending = [];
  function flushConsole() {
    for (const [say, text] of pending.splice(0)) say(text);
  }
  function toConsole(say, text) {
    if (pending.push([say, text]) === 1) setTimeout(flushConsole, 0);
  }

  function stop(text, title) {
    bar.style.display = "none";
    message.textContent = text;
    cover.classList.remove("done");
    document.title = title;
    shoeRunner.result = { code: 1, lastLine: title };
    flushConsole();
    console.error(title);
  }

  // ?about: the game's name, version and licence, without starting it.
  const version = "@PROJECT_VERSION@";
  const query = new URLSearchParams(location.search);
  if (query.has("about")) {
    bar.style.display = "none";
    message.innerHTML = "";
    for (const text of [`Version ${version}`, "MIT licence"]) {
      const p = document.createElement("p");
      p.textContent = text;
      message.appendChild(p);
    }
    const play = document.createElement("a");
    play.href = "./";
    play.textContent = "Play";
    message.appendChild(play);
    document.title = `Shoe Runner ${version}`;
    shoeRunner.version = version;
    return;
  }
  shoeRunner.version = version;

  // Address parameters and the options they stand for.
  const flags = { autoplay: "--autoplay", fast: "--fast", steady: "--steady", mute: "--mute",
                  log: "--log", fresh: "--fresh" };
  const valued = { script: "--script", seed: "--seed", scene: "--scene", levels: "--levels" };
  const args = [];
  for (const [name, value] of query) {
    if (name in flags) {
      if (value !== "" && value !== "1") return stop("Bad address.", `error: ${name}=${value}: expected ${name} or ${name}=1`);
      args.push(flags[name]);
    } else if (name in valued) {
      args.push(valued[name], value);
    } else if (name === "store") {
      if (value !== "page") return stop("Bad address.", `error: store=${value}: only store=page is known`);
      args.push("--page-store");
    } else {
      return stop("Bad address.", `error: unknown address parameter "${name}"`);
    }
  }
  const script = query.get("script");
  const scripted = script !== null;
  if (scripted && (script === "" || script.startsWith("/") || script.split("/").includes(".."))) {
    return stop("Bad address.", `error: script=${script}: a path inside the project folder, such as tests/scenarios/level/win_next.scn`);
  }

  shoeRunner.onFirstFrame = function () { cover.classList.add("done"); };
  globalThis.shoeRunnerEnded = function (code, stats) {
    shoeRunner.result = { code, lastLine, stats };
    toConsole(console.log, `shoe-runner: run ended (exit ${code}): ${stats.frames} frames, first frame at ` +
                `${stats.firstFrameMs.toFixed(0)} ms, game logic ${stats.logicTotal.toFixed(1)} ms in all ` +
                `(median ${stats.logicMedian.toFixed(3)} ms a frame, 99th percentile ` +
                `${stats.logicP99.toFixed(3)} ms, at the timer's resolution)`);
    if (scripted || code !== 0) document.title = lastLine || `exit ${code}`;
  };

  function line(text, isError) {
    if (text !== "") lastLine = text;
    toConsole(isError ? console.warn : console.log, text);
  }

  const files = JSON.parse(document.getElementById("shoe-runner-files").textContent);

  // The same attributes as the game asks for, on its own canvas: the game's request then gets
  // this very context, and the check costs nothing more. The drawing buffer is given the size
  // the game gives it (the viewport in device pixels, as platform/web/page.cpp reckons it)
  // first, so that it is made once, here, rather than again in the game's first step.
  const canvas = document.getElementById("canvas");
  const ratio = Math.min(Math.max(globalThis.devicePixelRatio || 1, 0.5), 4);
  const box = canvas.getBoundingClientRect();
  canvas.width = Math.max(1, Math.round(Math.max(box.width, 1) * ratio));
  canvas.height = Math.max(1, Math.round(Math.max(box.height, 1) * ratio));
  const gl = canvas.getContext("webgl2", {
    alpha: false, depth: true, stencil: true, antialias: true, premultipliedAlpha: true,
    preserveDrawingBuffer: false, powerPreference: "default", failIfMajorPerformanceCaveat: false });
  if (!gl) {
    return stop("This game needs WebGL 2, which this browser does not offer or has switched off. " +
                "Try a current Chrome, Firefox or Safari, or switch hardware acceleration on.",
                "error: this browser offers no WebGL 2");
  }

  // The module: fetched and compiled while it streams in, with the loading bar following the
  // bytes.
  function counted(response) {
    const total = files.moduleBytes || Number(response.headers.get("Content-Length")) || 0;
    if (!response.body || !total) return response;
    let got = 0;
    const reader = response.body.getReader();
    const body = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) return controller.close();
        got += value.length;
        const share = Math.round(Math.min(got / total, 1) * 90);
        fill.style.width = `${share}%`;
        bar.setAttribute("aria-valuenow", String(share));
        controller.enqueue(value);
      },
    });
    return new Response(body, { headers: { "Content-Type": "application/wasm" } });
  }
  function compile() {
    return fetch(files.module, { credentials: "same-origin" }).then((response) => {
      if (!response.ok) throw new Error(`${files.module}: HTTP ${response.status}`);
      return WebAssembly.compileStreaming ? WebAssembly.compileStreaming(counted(response))
                                          : response.arrayBuffer().then((b) => WebAssembly.compile(b));
    });
  }

  // The bundle's service worker, for play offline. A new version it has cached whole takes
  // over here, before the game has loaded anything of the old one.
  async function serviceWorker() {
    if (!files.serviceWorker || !("serviceWorker" in navigator)) return;
    const registration = await navigator.serviceWorker.register(files.serviceWorker);
    if (registration.waiting && navigator.serviceWorker.controller && !globalThis.Module) {
      navigator.serviceWorker.addEventListener("controllerchange", () => location.reload());
      registration.waiting.postMessage("activate");
    }
  }
  async function start() {
    let scriptText = null;
    if (scripted) {
      const response = await fetch("/" + script.split("/").map(encodeURIComponent).join("/"));
      if (!response.ok) return stop("The script could not be read.", `error: ${script}: cannot read (HTTP ${response.status})`);
      scriptText = await response.text();
    }
    const module = await compiling;
    globalThis.Module = {
      arguments: args,
      instantiateWasm(imports, receive) {
        WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module),
          (e) => stop("The game could not be started.", `error: ${e.message}`));
        return {};
      },
      print: (text) => line(text, false),
      printErr: (text) => line(text, true),
      preRun: [function () {
        if (scriptText === null) return;
        const dir = script.split("/").slice(0, -1).join("/");
        if (dir) Module.FS.mkdirTree("/" + dir);
        Module.FS.writeFile("/" + script, scriptText);
      }],
      onAbort: (what) => stop("The game stopped with an error.", `error: the game stopped: ${what}`),
    };
    message.textContent = "Starting...";
    const tag = document.createElement("script");
    tag.src = files.script;
    tag.onerror = () => stop("The game could not be loaded.", `error: ${files.script}: cannot load`);
    document.body.appendChild(tag);
  }
  // Everything that takes time or bandwidth starts once the loading screen is on the screen:
  // the module's download would otherwise share the network with the page's own files and hold
  // back the screen's first paint, and the module's start hold the page's thread while the
  // paint is still on its way. The game's script is asked for beside the module.
  let compiling = null;
  function afterFirstPaint(then) {
    let started = false;
    const go = () => {
      if (started) return;
      started = true;
      then();
    };
    if (document.visibilityState === "hidden") return setTimeout(go, 0);  // no paint out of sight
    // Once the browser reports the loading screen painted; a browser that reports no paints
    // starts a little later.
    if (globalThis.PerformanceObserver && (PerformanceObserver.supportedEntryTypes || []).includes("paint")) {
      new PerformanceObserver((list, observer) => {
        observer.disconnect();
        setTimeout(go, 0);
      }).observe({ type: "paint", buffered: true });
    }
    requestAnimationFrame(() => setTimeout(go, 250));
  }
  afterFirstPaint(() => {
    compiling = compile();
    compiling.catch(() => {});  // reported where it is awaited
    const hint = document.createElement("link");
    hint.rel = "preload";
    hint.as = "script";
    hint.href = files.script;
    document.head.appendChild(hint);
    serviceWorker().catch((e) => toConsole(console.warn, `shoe-runner: no offline play: ${e.message}`));
    start().catch((e) => stop("The game could not be loaded.", `error: ${e.message}`));
  });
})();
