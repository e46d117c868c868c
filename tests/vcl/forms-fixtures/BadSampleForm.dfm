object BadSampleForm: TBadSampleForm
  Caption = 'Broken'
  object lblFine: TLabel
    Caption = 'read before the fault'
  end
  object pbBroken: TPaintBox
    Width = 50
    Caption = 'a paint box has no caption'
  end
end
