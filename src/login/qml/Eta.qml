import Zorvel.Shell

// The age picker.
PickerPanel {
    cardHeight: 420
    rowColor: Theme.textPrimary
}
