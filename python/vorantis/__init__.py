"""vorantis: satellite orbit work. The extension module is vorantis._vorantis."""
